/*
 * Exercises the process-wide Profiler and the ProfileScope timer that feeds it. Durations go in
 * through record and levels through setGauge, both of which take effect only while profiling is
 * enabled, and the tests read the outcome from snapshot. Counters are keyed by category and name,
 * and the category comes back as the thread field. Since all tests share one instance, the fixture
 * disables and empties it around each of them, and a test that needs data has to enable it first.
 */
#include "app/Profiler.h"

#include "app/ProfileScope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vorel::ProfileCounterSnapshot;
using Vorel::Profiler;
using Vorel::ProfileScope;

// The profiler is process-wide: every test starts and ends with it empty and off.
class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    // Also runs after a failed ASSERT, so a test that stops early does not leave the profiler
    // enabled for the next one.
    void TearDown() override { clear(); }

    static Profiler& profiler() { return Profiler::instance(); }

    // Returned by value, so the list stays usable after the snapshot it came from is gone.
    static std::vector<ProfileCounterSnapshot> counters() { return profiler().snapshot().counters; }

private:
    static void clear() {
        // Both steps are needed: disabling alone keeps the data collected so far.
        profiler().setEnabled(false);
        profiler().reset();
    }
};

std::vector<std::string> threadSlashName(const std::vector<ProfileCounterSnapshot>& counters) {
    std::vector<std::string> result;
    for (const auto& counter : counters) {
        result.push_back(counter.thread + "/" + counter.name);
    }
    return result;
}

TEST_F(ProfilerTest, SnapshotAfterResetIsEmptyAndDisabled) {
    // Taken before the reset, so the profiler's elapsed time must fit inside the time measured
    // from here. That gives an upper limit without a fixed number that a slow machine could
    // exceed.
    const auto before = std::chrono::steady_clock::now();
    profiler().reset();
    const auto snapshot = profiler().snapshot();

    EXPECT_FALSE(snapshot.enabled);
    EXPECT_TRUE(snapshot.counters.empty());
    EXPECT_TRUE(snapshot.gauges.empty());
    EXPECT_GE(snapshot.elapsedUs, 0);
    EXPECT_LE(snapshot.elapsedUs, Profiler::microsecondsSince(before));
}

TEST_F(ProfilerTest, RecordAccumulatesCallsTotalMaxAndLast) {
    struct Case {
        const char* label;
        std::vector<uint64_t> durations;
        Profiler::Counter expected;
    };
    // Expected values are calls, total, maximum and last. For 9, 5, 0 that is 3 calls, 14 in
    // total, 9 at most and 0 last; a duration of 0 still counts as a call.
    const std::vector<Case> cases = {
        {"single", {4}, {1, 4, 4, 4}},
        {"zero", {0}, {1, 0, 0, 0}},
        {"rising", {1, 2, 3}, {3, 6, 3, 3}},
        {"falling", {9, 5, 0}, {3, 14, 9, 0}},
        {"peak in middle", {2, 100, 7}, {3, 109, 100, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one key, so without a reset the calls and totals of earlier cases would
        // add up in later ones.
        profiler().reset();
        profiler().setEnabled(true);
        for (uint64_t us : c.durations) {
            profiler().record("cat", "work", us);
        }
        const auto result = counters();
        ASSERT_EQ(result.size(), 1u);
        EXPECT_EQ(result[0].thread, "cat");
        EXPECT_EQ(result[0].name, "work");
        EXPECT_EQ(result[0].calls, c.expected.calls);
        EXPECT_EQ(result[0].totalUs, c.expected.totalUs);
        EXPECT_EQ(result[0].maxUs, c.expected.maxUs);
        EXPECT_EQ(result[0].lastUs, c.expected.lastUs);
    }
}

TEST_F(ProfilerTest, RecordWhileDisabledCreatesNothing) {
    // The fixture has left the profiler disabled, so no counter may appear, not even one with zero
    // calls.
    profiler().record("cat", "work", 5);
    EXPECT_TRUE(counters().empty());
}

TEST_F(ProfilerTest, DisablingKeepsDataAndStopsAccumulation) {
    profiler().setEnabled(true);
    profiler().record("cat", "work", 5);
    profiler().setEnabled(false);
    // Must be dropped: counting it would give 2 calls and a total of 12.
    profiler().record("cat", "work", 7);

    const auto snapshot = profiler().snapshot();
    EXPECT_FALSE(snapshot.enabled);
    ASSERT_EQ(snapshot.counters.size(), 1u);
    EXPECT_EQ(snapshot.counters[0].calls, 1u);
    EXPECT_EQ(snapshot.counters[0].totalUs, 5u);
}

TEST_F(ProfilerTest, CountersSortByThreadBytewiseThenByTotalDescending) {
    profiler().setEnabled(true);
    profiler().record("a", "x", 5);
    profiler().record("a", "y", 9);
    profiler().record("B", "z", 1);
    profiler().record("ab", "w", 100);
    profiler().record("a", "v", 2);

    // Uppercase B sorts before lowercase a by byte value, and a before ab as its prefix, even
    // though ab has the largest total. Totals decide only within one thread: 9, 5, 2.
    const std::vector<std::string> expected = {"B/z", "a/y", "a/x", "a/v", "ab/w"};
    EXPECT_EQ(threadSlashName(counters()), expected);
}

TEST_F(ProfilerTest, CounterKeyJoinsWithUnitSeparator) {
    EXPECT_EQ(Profiler::counterKey("cat", "name"), std::string("cat\x1Fname"));
    EXPECT_EQ(Profiler::counterKey("", ""), std::string("\x1F"));
}

TEST_F(ProfilerTest, SplitCounterKeyCutsAtFirstSeparator) {
    struct Case {
        std::string key;
        std::string thread;
        std::string name;
    };
    // A hex escape takes in as many hex digits as follow it, so a b or c right after \x1F would
    // become part of the escape. Splitting the literal ends it. A key without a separator yields
    // the whole text for both parts.
    const std::vector<Case> cases = {
        {"cat\x1Fname", "cat", "name"},
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"\x1F", "", ""},
        {"a\x1F"
         "b\x1F"
         "c",
         "a",
         "b\x1F"
         "c"},
        {"\x1F"
         "tail",
         "", "tail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto [thread, name] = Profiler::splitCounterKey(c.key);
        EXPECT_EQ(thread, c.thread);
        EXPECT_EQ(name, c.name);
    }
}

// Both calls join to the same key, a, b and c with a separator between each, so they cannot be
// told apart afterwards. Cutting at the first separator reports thread a, with the rest as the
// name, and the totals add up to 1 + 2.
TEST_F(ProfilerTest, SeparatorInsideCategoryOrNameSharesOneCounter) {
    profiler().setEnabled(true);
    profiler().record("a\x1F"
                      "b",
                      "c", 1);
    profiler().record("a",
                      "b\x1F"
                      "c",
                      2);

    const auto result = counters();
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].thread, "a");
    EXPECT_EQ(result[0].name, "b\x1F"
                              "c");
    EXPECT_EQ(result[0].calls, 2u);
    EXPECT_EQ(result[0].totalUs, 3u);
}

TEST_F(ProfilerTest, GaugeWhileDisabledCreatesNothing) {
    profiler().setGauge("queue", 4);
    EXPECT_TRUE(profiler().snapshot().gauges.empty());
}

TEST_F(ProfilerTest, GaugeKeepsCurrentAndHighWater) {
    profiler().setEnabled(true);
    profiler().setGauge("queue", 7);
    // The lower value replaces the current one but must leave the high-water mark at 7.
    profiler().setGauge("queue", 3);

    const auto gauges = profiler().snapshot().gauges;
    ASSERT_EQ(gauges.size(), 1u);
    EXPECT_EQ(gauges[0].name, "queue");
    EXPECT_EQ(gauges[0].current, 3u);
    EXPECT_EQ(gauges[0].highWater, 7u);
}

TEST_F(ProfilerTest, GaugesSortByNameBytewise) {
    profiler().setEnabled(true);
    for (const char* name : {"rt.b", "rt.a", "Rt.z", "rt"}) {
        profiler().setGauge(name, 1);
    }
    std::vector<std::string> names;
    for (const auto& gauge : profiler().snapshot().gauges) {
        names.push_back(gauge.name);
    }
    // Byte order puts the uppercase R first, and rt comes before the longer names that start with
    // it.
    EXPECT_EQ(names, (std::vector<std::string>{"Rt.z", "rt", "rt.a", "rt.b"}));
}

TEST_F(ProfilerTest, ResetWhileDisabledClearsDataAndRestartsElapsedTime) {
    profiler().setEnabled(true);
    profiler().record("cat", "work", 5);
    profiler().setGauge("queue", 2);
    // Elapsed time has to keep advancing while disabled, or the wait below would never end.
    profiler().setEnabled(false);
    // Let the old start time fall measurably behind, so that a reset that kept
    // it would show.
    while (profiler().snapshot().elapsedUs < 1000) {
    }

    const auto beforeReset = std::chrono::steady_clock::now();
    profiler().reset();
    const auto snapshot = profiler().snapshot();

    EXPECT_FALSE(snapshot.enabled);
    EXPECT_TRUE(snapshot.counters.empty());
    EXPECT_TRUE(snapshot.gauges.empty());
    // The old start lies at least 1000 microseconds back, so keeping it would normally push
    // elapsedUs above the time since beforeReset.
    EXPECT_LE(snapshot.elapsedUs, Profiler::microsecondsSince(beforeReset));
}

TEST_F(ProfilerTest, ConcurrentRecordsAreAllCounted) {
    constexpr uint64_t perThread = 2000;
    profiler().setEnabled(true);
    // Both threads update the same counter and gauge, so unsynchronized increments could get lost
    // and leave fewer than 4000 calls.
    auto work = [] {
        for (uint64_t i = 0; i < perThread; ++i) {
            Profiler::instance().record("cat", "work", 1);
            Profiler::instance().setGauge("queue", i);
        }
    };
    std::thread first(work);
    std::thread second(work);
    // Both threads must finish before the snapshot, or it could miss their last records.
    first.join();
    second.join();

    const auto snapshot = profiler().snapshot();
    ASSERT_EQ(snapshot.counters.size(), 1u);
    EXPECT_EQ(snapshot.counters[0].calls, 2 * perThread);
    EXPECT_EQ(snapshot.counters[0].totalUs, 2 * perThread);
    ASSERT_EQ(snapshot.gauges.size(), 1u);
    EXPECT_EQ(snapshot.gauges[0].highWater, perThread - 1);
}

TEST_F(ProfilerTest, DisabledScopeRecordsNothing) {
    { ProfileScope scope("cat", "work"); }
    EXPECT_TRUE(counters().empty());
}

// The temporary string dies at the end of its declaration, before the scope records at the closing
// brace, so the scope has to hold the name itself.
TEST_F(ProfilerTest, ShortScopesAreCountedWithBothNameForms) {
    profiler().setEnabled(true);
    { ProfileScope scope("cat", std::string("owned")); }
    { ProfileScope scope("cat", "literal"); }

    const auto result = counters();
    ASSERT_EQ(result.size(), 2u);
    // Both counters have the same thread, so their order depends on the measured times; the loop
    // does not rely on it.
    for (const auto& counter : result) {
        SCOPED_TRACE(counter.name);
        EXPECT_EQ(counter.thread, "cat");
        EXPECT_EQ(counter.calls, 1u);
        // A scope under a microsecond counts as 0; whatever it took, one call
        // makes all three figures equal.
        EXPECT_EQ(counter.lastUs, counter.maxUs);
        EXPECT_EQ(counter.totalUs, counter.maxUs);
    }
}

// A scope opened while disabled must not report a duration even if profiling is on when it closes,
// and one opened while enabled is dropped if profiling has been switched off.
TEST_F(ProfilerTest, ScopeRecordsOnlyWhenEnabledAtBothEnds) {
    struct Case {
        bool atStart;
        bool atEnd;
        size_t expectedCounters;
    };
    const std::vector<Case> cases = {
        {true, true, 1},
        {true, false, 0},
        {false, true, 0},
        {false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.atStart << ", end " << c.atEnd);
        profiler().setEnabled(false);
        profiler().reset();
        profiler().setEnabled(c.atStart);
        {
            ProfileScope scope("cat", "work");
            // Switched while the scope is still open, so its constructor and destructor see
            // different states.
            profiler().setEnabled(c.atEnd);
        }
        EXPECT_EQ(counters().size(), c.expectedCounters);
    }
}

} // namespace
