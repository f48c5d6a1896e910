/*
 * Drives Engine's two loops, run and runOnDemand, on a hand-moved clock, so every tick, update,
 * frame and wait happens at a known time. A test sets plain fields and callbacks on a LoopRig,
 * starts a loop and then compares what the hooks and the schedule recorded. Time passes only where
 * a callback or a wait advances the clock; otherwise all iterations see the same instant. The
 * loops end only on a quit request or an exception, so each test arranges one of them beforehand.
 * The first two tests call Engine's methods directly, without a loop.
 */
#include "app/Engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Vorel::Engine;

constexpr double oneStep = 1.0 / 30.0;
constexpr double infinity = std::numeric_limits<double>::infinity();
// The fake clock moves in whole nanoseconds, so a time such as 1/30 s can differ from the computed
// value by a fraction of one.
constexpr double tolerance = 1e-9;
constexpr size_t runawayWaits = 1000;

// A steady clock that moves only when the test moves it.
class FakeClock {
public:
    // The returned function reads this object through its pointer, so the clock must outlive the
    // engine and stay at the same address.
    Engine::ClockSource source() {
        return [this] { return now; };
    }
    void advance(double seconds) {
        now += std::chrono::round<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    }

private:
    Engine::Clock::time_point now{};
};

class HookFailure : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The hook name becomes the exception text, which lets a test tell which hook threw. Being
// noreturn, it can be the whole body of a lambda that must return bool.
[[noreturn]] void fail(const char* hook) {
    throw HookFailure(hook);
}

// An engine on a fake clock whose hooks record what they were called with, and a
// schedule that answers from plain fields. Iterations are counted by the tick hook.
struct LoopRig {
    LoopRig() {
        engine.tickHook = [this](double& time) {
            // Counted before onTick runs, so callbacks see 1 during the first iteration. The quit
            // check comes after onTick and therefore replaces any state that onTick has set.
            ++iteration;
            ticks.push_back(time);
            onTick();
            if (iteration == quitAtIteration) {
                engine.state = Engine::QuitRequested;
            }
        };
        engine.updateHook = [this](double& step, double& time) {
            // The update and solve hooks share the steps list, so one update followed by one solve
            // adds two entries to it.
            updates.push_back(time);
            steps.push_back(step);
        };
        engine.solveHook = [this](double& step) {
            steps.push_back(step);
            ++solves;
        };
        engine.renderHook = [this](double& time, double&) { renders.push_back(time); };
        engine.postRenderHook = [this](double&, double&) {
            ++postRenders;
            onPostRender();
        };
        engine.cleanupHook = [this] { ++cleanups; };
        schedule.frameNeeded = [this] {
            // Stores the iteration of each question, not just a count, so a test can see when the
            // schedule was asked and when it was left alone.
            frameAsks.push_back(iteration);
            return framesWanted;
        };
        schedule.periodicUpdatesNeeded = [this] { return updatesWanted; };
        schedule.nextDeadline = [this] { return deadline; };
        schedule.wait = [this](std::optional<double> timeout) { recordWait(timeout); };
    }
    // The hooks and schedule functions capture this, so a copy would keep recording into the
    // original rig.
    LoopRig(const LoopRig&) = delete;
    LoopRig& operator=(const LoopRig&) = delete;

    // Lets runOnDemand wait `waits` times, then requests a quit.
    void runOnDemand(size_t waits) {
        // The count is compared after a wait has been recorded, so the loop runs through at least
        // one wait before this can request a quit.
        quitAfterWaits = waits;
        engine.runOnDemand(schedule);
    }

    // Stands in for sleeping. The order matters: onWait still sees the time at which the wait
    // began, and changes it makes to the demand fields take effect in the next iteration, after
    // the clock has moved by waitAdvance.
    void recordWait(std::optional<double> timeout) {
        timeouts.push_back(timeout);
        onWait();
        clock.advance(waitAdvance);
        if (timeouts.size() == quitAfterWaits) {
            engine.state = Engine::QuitRequested;
        }
        // Ends a loop that would otherwise spin forever because its quit was never honoured; the
        // exception leaves runOnDemand and fails the test.
        if (timeouts.size() > runawayWaits) {
            throw std::runtime_error("the loop does not end");
        }
    }

    // Must stay declared before engine, whose initializer asks this clock for its source.
    FakeClock clock;
    Engine engine{clock.source()};
    Engine::DemandSchedule schedule;

    bool framesWanted = false;
    bool updatesWanted = false;
    double deadline = infinity;
    double waitAdvance = 0.0;
    std::function<void()> onTick = [] {};
    std::function<void()> onPostRender = [] {};
    std::function<void()> onWait = [] {};
    // Zero never matches, because iteration is already 1 at the first comparison. Tests that quit
    // by counting waits leave it alone.
    int quitAtIteration = 0;
    size_t quitAfterWaits = 0;

    int iteration = 0;
    std::vector<double> ticks;
    std::vector<double> updates;
    std::vector<double> steps;
    int solves = 0;
    std::vector<double> renders;
    int postRenders = 0;
    std::vector<int> frameAsks;
    std::vector<std::optional<double>> timeouts;
    int cleanups = 0;
};

void expectTimes(const std::vector<double>& actual, const std::vector<double>& expected) {
    // A failed ASSERT returns from this helper only, not from the calling test. It is needed here
    // to keep the loop from indexing past the end of a shorter list.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "index " << i;
    }
}

// Calls each step directly under every state value from 0 to 7. State 1 drops render and
// postRender, and state 4 drops update and solve. State 5 has both bits set yet drops nothing, so
// states are compared as whole values and not as bit flags.
TEST(EngineStepCalls, HonourSuspendedStates) {
    struct Case {
        int32_t state;
        std::string calls;
    };
    const Case cases[] = {
        {0, "update solve render postRender "},
        {1, "update solve "},
        {2, "update solve render postRender "},
        {3, "update solve render postRender "},
        {4, "render postRender "},
        {5, "update solve render postRender "},
        {6, "update solve render postRender "},
        {7, "update solve render postRender "},
    };
    for (const auto& c : cases) {
        Engine engine;
        std::string calls;
        engine.updateHook = [&](double&, double&) { calls += "update "; };
        engine.solveHook = [&](double&) { calls += "solve "; };
        engine.renderHook = [&](double&, double&) { calls += "render "; };
        engine.postRenderHook = [&](double&, double&) { calls += "postRender "; };
        engine.state = c.state;
        double step = oneStep;
        double time = 1.0;
        double alpha = 0.5;
        engine.update(step, time);
        engine.solve(step);
        engine.render(time, alpha);
        EXPECT_EQ(calls, c.calls) << "state " << c.state;
    }
}

TEST(EngineClock, ResetTimeRestartsFromTheClock) {
    FakeClock clock;
    Engine engine(clock.source());
    // Both the stored time and the clock are moved away from zero before the reset, so the zeros
    // checked below can only come from resetTime.
    engine.time = 4.0;
    engine.alpha = 0.5;
    clock.advance(2.0);
    engine.resetTime();
    EXPECT_EQ(engine.getTime(), 0.0);
    EXPECT_EQ(engine.alpha, 0.0);
    EXPECT_EQ(engine.timeReference, clock.source()());
}

// Each wait moves the clock by 0.5 s, which gives ticks at 0, 0.5 and 1.0. With no updates, frames
// or finite deadline wanted there is nothing to time out for, yet postRender still runs in every
// iteration.
TEST(EngineOnDemand, IdleScheduleTicksAndWaitsWithoutTimeout) {
    LoopRig rig;
    rig.waitAdvance = 0.5;
    rig.runOnDemand(3);
    expectTimes(rig.ticks, {0.0, 0.5, 1.0});
    EXPECT_EQ(rig.postRenders, 3);
    EXPECT_TRUE(rig.updates.empty());
    EXPECT_TRUE(rig.renders.empty());
    EXPECT_EQ(rig.timeouts, std::vector<std::optional<double>>(3, std::nullopt));
    EXPECT_EQ(rig.cleanups, 1);
}

TEST(EngineOnDemand, WantedUpdatesStartAtOnceAndAreDueOneStepAfterTheyRan) {
    LoopRig rig;
    rig.waitAdvance = 0.02;
    // Iterations start at 0, 0.02, 0.04 and so on. The third wait turns demand on, so the fourth
    // iteration, at 0.06, is the first to update. The next update is due at about 0.0933 and runs
    // at 0.10; the one after is due at about 0.1333 and runs at 0.14.
    rig.onWait = [&] { rig.updatesWanted = rig.iteration >= 3; };
    rig.runOnDemand(8);
    // Updates wanted from 0.06 on: every run reschedules from its own time.
    expectTimes(rig.updates, {0.06, 0.10, 0.14});
    EXPECT_EQ(rig.solves, 3);
    EXPECT_EQ(rig.steps, std::vector<double>(6, oneStep));
    // Index 3 is the wait of the fourth iteration, right after the first update, so a whole step
    // is left.
    ASSERT_TRUE(rig.timeouts[3].has_value());
    EXPECT_NEAR(*rig.timeouts[3], oneStep, tolerance);
}

TEST(EngineOnDemand, LongTickIsFollowedByOneUpdateAndSolveOnly) {
    LoopRig rig;
    rig.updatesWanted = true;
    // The loop reads the time before the tick hook, so the first update still gets 0.0 although
    // the tick took 0.2 s. That delay is worth six steps, but each iteration makes up for it with
    // a single update.
    rig.onTick = [&] { rig.clock.advance(0.2); };
    rig.runOnDemand(3);
    expectTimes(rig.updates, {0.0, 0.2, 0.4});
    EXPECT_EQ(rig.solves, 3);
}

TEST(EngineOnDemand, FramePacingFollowsTargetFps) {
    struct Case {
        int32_t targetFps;
        bool everyOtherIteration;
        size_t renders;
    };
    // The clock stands still, so only an fps of 0 or less renders again.
    const Case cases[] = {
        {60, false, 1},
        {0, false, 4},
        {-30, false, 4},
        // A gap in demand makes the next needed frame due at once.
        {0, true, 2},
        {60, true, 2},
    };
    for (const auto& c : cases) {
        LoopRig rig;
        rig.engine.targetFps = c.targetFps;
        rig.framesWanted = true;
        if (c.everyOtherIteration) {
            // Demand is on in iteration 1, off in 2, on in 3 and off in 4, which gives two frames.
            // At 60 fps the second one appears although the clock has not moved, because the pause
            // in demand cleared the pacing.
            rig.onWait = [&] { rig.framesWanted = rig.iteration % 2 == 0; };
        }
        rig.runOnDemand(4);
        EXPECT_EQ(rig.renders.size(), c.renders)
            << "fps " << c.targetFps << " alternating " << c.everyOtherIteration;
        EXPECT_EQ(rig.postRenders, 4);
    }
}

TEST(EngineOnDemand, SuspendedRenderingSkipsFramesButNotPostRender) {
    LoopRig rig;
    rig.engine.targetFps = 60;
    rig.framesWanted = true;
    rig.waitAdvance = 0.001;
    rig.onPostRender = [&] {
        if (rig.iteration == 1) {
            rig.engine.state = Engine::RenderingSuspended;
        }
    };
    rig.onWait = [&] {
        if (rig.iteration == 3) {
            rig.engine.state = Engine::Running;
        }
    };
    rig.runOnDemand(4);
    // Rendered at 0 and again at 0.003, well before the 1/60 s interval.
    expectTimes(rig.renders, {0.0, 0.003});
    EXPECT_EQ(rig.postRenders, 4);
    // The schedule is not asked while rendering is suspended. Iteration 1 asks once before its
    // frame and is suspended before it could ask again for the wait; iteration 4 asks at both
    // points.
    EXPECT_EQ(rig.frameAsks, (std::vector<int>{1, 4, 4}));
}

TEST(EngineOnDemand, ClockResetMakesUpdateAndFrameDueAtOnce) {
    LoopRig rig;
    rig.engine.targetFps = 60;
    rig.framesWanted = true;
    rig.updatesWanted = true;
    rig.waitAdvance = 0.005;
    rig.onPostRender = [&] {
        if (rig.iteration == 2) {
            rig.engine.resetTime();
        }
    };
    rig.runOnDemand(3);
    // The third tick also reads 0.005, but on the restarted time line: the reset in iteration 2
    // set time to zero and the wait then added 5 ms. Update and frame run again there, although
    // neither a 1/30 s step nor a 1/60 s frame interval has passed.
    expectTimes(rig.ticks, {0.0, 0.005, 0.005});
    expectTimes(rig.updates, {0.0, 0.005});
    expectTimes(rig.renders, {0.0, 0.005});
    EXPECT_EQ(rig.timeouts[1], 0.0);
}

// With a quit requested, the loop goes on until shutdownReady returns true. Poll 7 is the first of
// the third iteration, so two full iterations with their waits come before it; poll 8 follows the
// third tick. Waits are capped at 10 ms so that polling continues: a deadline 5 s away still gives
// 0.01, while one 4 ms away gives 0.004.
TEST(EngineOnDemand, QuitWaitsForShutdownReadyAtAnyOfItsChecks) {
    struct Case {
        int readyAtPoll;
        double deadline;
        double expectedWait;
        size_t ticks;
        int postRenders;
        size_t waits;
    };
    // Each iteration polls three times: before the tick, after it, after post-render.
    const Case cases[] = {
        {1, infinity, 0.01, 0, 0, 0}, {2, 5.0, 0.01, 1, 0, 0},    {3, infinity, 0.01, 1, 1, 0},
        {4, 5.0, 0.01, 1, 1, 1},      {7, 0.004, 0.004, 2, 2, 2}, {8, infinity, 0.01, 3, 2, 2},
    };
    for (const auto& c : cases) {
        LoopRig rig;
        rig.engine.state = Engine::QuitRequested;
        rig.deadline = c.deadline;
        int polls = 0;
        rig.engine.shutdownReady = [&] { return ++polls >= c.readyAtPoll; };
        // This count is out of reach, so only shutdownReady can end the loop normally.
        rig.runOnDemand(SIZE_MAX);
        EXPECT_EQ(rig.ticks.size(), c.ticks) << "ready at poll " << c.readyAtPoll;
        EXPECT_EQ(rig.postRenders, c.postRenders) << "ready at poll " << c.readyAtPoll;
        EXPECT_EQ(rig.timeouts.size(), c.waits) << "ready at poll " << c.readyAtPoll;
        for (const auto& timeout : rig.timeouts) {
            ASSERT_TRUE(timeout.has_value());
            EXPECT_NEAR(*timeout, c.expectedWait, tolerance) << "ready at poll " << c.readyAtPoll;
        }
        // Once shutdownReady has returned true it is not asked again.
        EXPECT_EQ(polls, c.readyAtPoll);
        EXPECT_EQ(rig.cleanups, 1);
    }
}

// A suspended update still moves its due time on by one step. If it did not, the update would
// remain due and the timeouts would be zero, turning the wait into a busy loop.
TEST(EngineOnDemand, SuspendedUpdatesAreScheduledWithoutCallingHooks) {
    LoopRig rig;
    rig.engine.state = Engine::UpdatesSuspended;
    rig.updatesWanted = true;
    rig.runOnDemand(2);
    EXPECT_TRUE(rig.updates.empty());
    EXPECT_EQ(rig.solves, 0);
    ASSERT_EQ(rig.timeouts.size(), 2u);
    for (const auto& timeout : rig.timeouts) {
        ASSERT_TRUE(timeout.has_value());
        EXPECT_NEAR(*timeout, oneStep, tolerance);
    }
}

TEST(EngineOnDemand, WaitTimeoutIsTheTimeLeftToTheEarliestDeadline) {
    struct Case {
        const char* label;
        bool updates;
        bool frames;
        int32_t targetFps;
        double deadline;
        double postRenderDelay;
        std::optional<double> timeout;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The timeout is measured when the wait starts, so 0.05 s spent in postRender cuts a 0.25 s
    // deadline to 0.20. A finite deadline in the past gives zero, whereas NaN and both infinities
    // count as no deadline. At 10 fps the first frame is drawn at 0 and the next is due at 0.1,
    // which beats 0.25 but not 0.05.
    const Case cases[] = {
        {"schedule deadline", false, false, 60, 0.25, 0.0, 0.25},
        {"time spent after the clock read", false, false, 60, 0.25, 0.05, 0.20},
        {"deadline passed", false, false, 60, -1.0, 0.0, 0.0},
        {"NaN deadline", false, false, 60, nan, 0.0, std::nullopt},
        {"infinite deadline", false, false, 60, infinity, 0.0, std::nullopt},
        {"negative infinite deadline", false, false, 60, -infinity, 0.0, std::nullopt},
        {"update sooner", true, false, 60, 0.25, 0.0, oneStep},
        {"update with no other deadline", true, false, 60, nan, 0.0, oneStep},
        {"frame sooner", false, true, 10, 0.25, 0.0, 0.1},
        {"schedule sooner than frame", false, true, 10, 0.05, 0.0, 0.05},
        {"unpaced frames are due at once", false, true, 0, infinity, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        LoopRig rig;
        rig.updatesWanted = c.updates;
        rig.framesWanted = c.frames;
        rig.engine.targetFps = c.targetFps;
        rig.deadline = c.deadline;
        rig.onPostRender = [&] { rig.clock.advance(c.postRenderDelay); };
        rig.runOnDemand(1);
        ASSERT_EQ(rig.timeouts.size(), 1u) << c.label;
        // Presence is compared first, because the value check below dereferences the recorded
        // timeout.
        ASSERT_EQ(rig.timeouts[0].has_value(), c.timeout.has_value()) << c.label;
        if (c.timeout) {
            EXPECT_NEAR(*rig.timeouts[0], *c.timeout, tolerance) << c.label;
        }
    }
}

// An exception from any of these functions must reach the caller of runOnDemand with its type and
// text intact, and cleanup must not run on the way out.
TEST(EngineOnDemand, HookErrorsLeaveTheLoopUnchanged) {
    struct Case {
        const char* hook;
        std::function<void(LoopRig&)> arm;
    };
    const Case cases[] = {
        {"tick", [](LoopRig& rig) { rig.engine.tickHook = [](double&) { fail("tick"); }; }},
        {"update",
         [](LoopRig& rig) { rig.engine.updateHook = [](double&, double&) { fail("update"); }; }},
        {"solve", [](LoopRig& rig) { rig.engine.solveHook = [](double&) { fail("solve"); }; }},
        {"render",
         [](LoopRig& rig) { rig.engine.renderHook = [](double&, double&) { fail("render"); }; }},
        {"postRender",
         [](LoopRig& rig) {
             rig.engine.postRenderHook = [](double&, double&) { fail("postRender"); };
         }},
        {"shutdownReady",
         [](LoopRig& rig) {
             rig.engine.state = Engine::QuitRequested;
             // The return type has to be written out: with no return statement the lambda would be
             // deduced as void and would not fit a function returning bool.
             rig.engine.shutdownReady = []() -> bool { fail("shutdownReady"); };
         }},
        {"frameNeeded",
         [](LoopRig& rig) { rig.schedule.frameNeeded = []() -> bool { fail("frameNeeded"); }; }},
        {"wait",
         [](LoopRig& rig) { rig.schedule.wait = [](std::optional<double>) { fail("wait"); }; }},
    };
    for (const auto& c : cases) {
        LoopRig rig;
        // Both demands are switched on so that the update, solve and render hooks are all reached
        // in the first iteration.
        rig.updatesWanted = true;
        rig.framesWanted = true;
        c.arm(rig);
        try {
            rig.runOnDemand(3);
            ADD_FAILURE() << c.hook << ": no error";
        } catch (const HookFailure& error) {
            EXPECT_STREQ(error.what(), c.hook);
        }
        EXPECT_EQ(rig.cleanups, 0) << c.hook;
    }
}

TEST(EngineFixedStep, LongTickRunsAtMostFourStepsAndDropsTheBacklog) {
    LoopRig rig;
    rig.quitAtIteration = 3;
    rig.onTick = [&] {
        if (rig.iteration == 1) {
            rig.clock.advance(0.2);
        }
    };
    rig.engine.run();
    // All in the second iteration; the third one finds less than a step left.
    EXPECT_EQ(rig.updates, std::vector<double>(4, 0.2));
    EXPECT_EQ(rig.solves, 4);
    // Four updates and four solves, each with the step as whole microseconds: 33,333 of them, not
    // exactly 1/30 s as in the on-demand loop.
    EXPECT_EQ(rig.steps, std::vector<double>(8, 0.033333));
    // The leftover time is cut to 33,332 microseconds, one short of a step, and divided by the
    // unrounded step of 33,333.33, so alpha stays just below 1.
    EXPECT_NEAR(rig.engine.alpha, 33'332.0 / (100'000.0 / 3.0), tolerance);
    EXPECT_EQ(rig.cleanups, 1);
}

TEST(EngineFixedStep, FramesFollowTargetFpsAndState) {
    struct Case {
        int32_t targetFps;
        int32_t state;
        size_t renders;
    };
    // Five iterations 10 ms apart; the first one has no elapsed time.
    const Case cases[] = {
        {60, Engine::Running, 2},        {100, Engine::Running, 4},
        {0, Engine::Running, 4},         {-1, Engine::Running, 4},
        {2'000'000, Engine::Running, 4}, {60, Engine::RenderingSuspended, 0},
    };
    for (const auto& c : cases) {
        LoopRig rig;
        rig.engine.targetFps = c.targetFps;
        rig.engine.state = c.state;
        rig.quitAtIteration = 5;
        // The clock moves after the iteration has read it, so each 10 ms shows up one iteration
        // later. At 60 fps the 16.7 ms interval is passed at 20 ms and again at 40 ms, giving two
        // frames; at 100 fps each of the four later iterations draws one.
        rig.onTick = [&] { rig.clock.advance(0.01); };
        rig.engine.run();
        EXPECT_EQ(rig.renders.size(), c.renders) << "fps " << c.targetFps << " state " << c.state;
        // In this loop postRender runs only along with a frame, unlike in the on-demand loop,
        // where it runs in every iteration.
        EXPECT_EQ(rig.postRenders, static_cast<int>(c.renders)) << "fps " << c.targetFps;
        EXPECT_EQ(rig.cleanups, 1);
    }
}

TEST(EngineFixedStep, CallDurationsAddUpWithinTheStatsWindow) {
    struct Case {
        double elapsed;
        int64_t updateMicros;
        int64_t solveMicros;
        int64_t renderMicros;
    };
    // Update, solve and render take 2, 3 and 4 ms; a full second closes the window.
    const Case cases[] = {
        {0.04, 2'000, 3'000, 4'000},
        {0.5, 8'000, 12'000, 4'000},
        {1.0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        LoopRig rig;
        rig.engine.targetFps = 0;
        rig.engine.updateHook = [&](double&, double&) { rig.clock.advance(0.002); };
        rig.engine.solveHook = [&](double&) { rig.clock.advance(0.003); };
        rig.engine.renderHook = [&](double&, double&) { rig.clock.advance(0.004); };
        rig.quitAtIteration = 2;
        rig.onTick = [&] {
            // Only the second iteration sees elapsed time. With 0.04 s it runs one step; with 0.5
            // s it runs the maximum of four, so update adds up to 4 x 2 ms and solve to 4 x 3 ms,
            // while a single frame takes 4 ms.
            if (rig.iteration == 1) {
                rig.clock.advance(c.elapsed);
            }
        };
        rig.engine.run();
        EXPECT_EQ(rig.engine.updateMicros, c.updateMicros) << c.elapsed;
        EXPECT_EQ(rig.engine.solveMicros, c.solveMicros) << c.elapsed;
        EXPECT_EQ(rig.engine.renderMicros, c.renderMicros) << c.elapsed;
    }
}

} // namespace
