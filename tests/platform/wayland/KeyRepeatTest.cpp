/*
 * Checks the timing of key repeat without a real clock: the tests pass the time in and take()
 * answers how many repeats have come due since the last call. setInfo() gives rate and delay,
 * press() starts a repeat and sets the first deadline, and take() moves that deadline on.
 * Releasing the repeating key, a rate of zero, a key that does not repeat or stop() ends it.
 */
#include "platform/wayland/KeyRepeat.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Times are in nanoseconds. This is one millisecond.
constexpr int64_t ms = 1000000;

// At rate 25 the interval is 40 ms, so deadlines fall at 600, 640, 680 and so on. The late call at
// 641 does not shift them: the next is 680, not 681. At 880 the deadlines 720, 760, 800, 840 and
// 880 are due together, which makes five and leaves 920.
TEST(KeyRepeat, RepeatsComeAfterTheDelayThenAtTheRateFromTheDeadline) {
    KeyRepeat repeat;
    repeat.setInfo(25, 600);
    repeat.press(30, true, 0);
    // (time, repeats due then): catching up after a stall fires them all.
    const std::vector<std::pair<int64_t, int>> timeline = {
        {599, 0}, {600, 1}, {620, 0}, {641, 1}, {679, 0}, {680, 1}, {880, 5}, {881, 0}};
    for (const auto& [at, due] : timeline) {
        EXPECT_EQ(repeat.take(at * ms), due) << at;
    }
    EXPECT_EQ(repeat.deadline(), 920 * ms);
    // Key 31 is not the one that repeats, so its release changes nothing.
    repeat.release(31);
    EXPECT_TRUE(repeat.active());
    repeat.release(30);
    EXPECT_FALSE(repeat.active());
    EXPECT_FALSE(repeat.deadline());
    EXPECT_EQ(repeat.take(2000 * ms), 0);
}

// The interval is 1000 divided by the rate in whole milliseconds, so 30 gives 33. Above 1000 that
// would be 0, which is raised to 1 ms. A rate of zero or less gives 0: no repeat.
TEST(KeyRepeat, TheIntervalIsWholeMillisecondsAndNeverZero) {
    const struct {
        int32_t rate;
        int64_t interval;
    } cases[] = {{25, 40 * ms}, {30, 33 * ms}, {1000, ms}, {1001, ms}, {100000, ms}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        KeyRepeat repeat;
        repeat.setInfo(c.rate, 100);
        EXPECT_EQ(repeat.intervalNs(), c.interval) << c.rate;
    }
}

TEST(KeyRepeat, FarBehindItFiresABurstAndStartsOverFromNow) {
    KeyRepeat repeat;
    repeat.setInfo(1000000, 0);
    repeat.press(30, true, 0);
    const int64_t now = 10000 * ms;
    // With no delay and 1 ms between repeats, ten seconds owe about ten thousand. take() returns
    // its limit and drops the rest, so the second call at the same time finds nothing due.
    EXPECT_EQ(repeat.take(now), KeyRepeat::maxBurst);
    EXPECT_EQ(repeat.deadline(), now + ms);
    EXPECT_EQ(repeat.take(now), 0);
}

TEST(KeyRepeat, WhatEndsARepeatAndWhatDoesNot) {
    // Fields a step does not use keep their defaults. An Info step has to spell out key and
    // repeats only to reach the rate.
    struct Step {
        enum { Press, Release, Info, Stop } what;
        uint32_t key = 0;
        bool repeats = true;
        int32_t rate = 0;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool active;
        uint32_t key;
    } cases[] = {
        {"a held key", {{Step::Press, 30}}, true, 30},
        {"a non-repeating key ends it", {{Step::Press, 30}, {Step::Press, 42, false}}, false, 0},
        {"another key takes over", {{Step::Press, 30}, {Step::Press, 48}}, true, 48},
        {"releasing the first key keeps the second",
         {{Step::Press, 30}, {Step::Press, 48}, {Step::Release, 30}}, true, 48},
        {"rate 0 ends it", {{Step::Press, 30}, {Step::Info, 0, true, 0}}, false, 0},
        {"nothing repeats at rate 0", {{Step::Info, 0, true, 0}, {Step::Press, 30}}, false, 0},
        {"a new rate keeps it", {{Step::Press, 30}, {Step::Info, 0, true, 40}}, true, 30},
        {"stopped", {{Step::Press, 30}, {Step::Stop}}, false, 0},
    };
    for (const auto& c : cases) {
        KeyRepeat repeat;
        repeat.setInfo(25, 600);
        for (const auto& step : c.steps) {
            switch (step.what) {
            case Step::Press: repeat.press(step.key, step.repeats, 0); break;
            case Step::Release: repeat.release(step.key); break;
            case Step::Info: repeat.setInfo(step.rate, 600); break;
            case Step::Stop: repeat.stop(); break;
            }
        }
        EXPECT_EQ(repeat.active(), c.active) << c.name;
        // The key reads 0 when nothing repeats.
        EXPECT_EQ(repeat.key(), c.key) << c.name;
    }
}

} // namespace
