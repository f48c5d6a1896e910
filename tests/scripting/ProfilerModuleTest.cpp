/*
 * Drives the process-wide profiler from both sides: C++ switches it on and records values, and
 * script reads them back through the imported module, or the reverse for the switch. The fixture
 * resets the profiler before and after each test, because its state would otherwise pass from one
 * test to the next. Recorded times go in as whole microseconds and come out as milliseconds.
 */
#include "scripting/ProfilerModule.h"

#include "ScriptModuleFixture.h"
#include "app/Profiler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "Vorel/Profiler" imported as `Profiler`; the process-wide profiler is left
// off and empty afterwards, as every other test expects it.
class ProfilerModule : public Vorel::Testing::ScriptModuleFixture {
protected:
    ProfilerModule() {
        Module::Profiler(runtime);
        importAs("Vorel/Profiler", "Profiler");
        profiler().reset();
    }
    // Cleaning up in the destructor also covers tests that end early at a failed check.
    ~ProfilerModule() override {
        profiler().setEnabled(false);
        profiler().reset();
    }

    static Vorel::Profiler& profiler() { return Vorel::Profiler::instance(); }
};

TEST_F(ProfilerModule, SetEnabledStoresAndReturnsTheArgumentsTruth) {
    struct Case {
        const char* argument;
        const char* result;
    };
    // The argument converts by script truth, so the non-empty text 'off' switches the profiler on.
    // The last row passes two arguments, of which only the first counts.
    const Case cases[] = {
        {"1", "true"},   {"'off'", "true"},      {"{}", "true"},   {"0", "false"},
        {"''", "false"}, {"undefined", "false"}, {"NaN", "false"}, {"true, 0", "true"},
    };
    for (const Case& c : cases) {
        const bool expected = std::string(c.result) == "true";
        // The opposite first, so that every case shows a change.
        profiler().setEnabled(!expected);
        EXPECT_EQ(describe(std::string("Profiler.setEnabled(") + c.argument + ")"), c.result)
            << c.argument;
        EXPECT_EQ(describe("Profiler.isEnabled()"), c.result) << c.argument;
        EXPECT_EQ(profiler().isEnabled(), expected) << c.argument;
    }
}

TEST_F(ProfilerModule, SetEnabledWithoutArgumentThrowsAndChangesNothing) {
    // Switched on first, so that treating the missing argument as undefined, and so as false,
    // would show.
    profiler().setEnabled(true);
    EXPECT_EQ(describe("Profiler.setEnabled()"),
              "throws TypeError: Expected at least 1 arguments but received 0");
    EXPECT_TRUE(profiler().isEnabled());
}

TEST_F(ProfilerModule, SnapshotAfterResetIsEmpty) {
    // The profiler is given a counter and a gauge first, so that the reset has something to
    // remove.
    profiler().setEnabled(true);
    profiler().record("tesk:main", "tick", 10);
    profiler().setGauge("scripting.mainQueue", 3);
    // The snapshot is kept in a global so that the checks below look at the same one.
    eval("Profiler.reset(); globalThis.fresh = Profiler.snapshot();");
    EXPECT_EQ(eval("JSON.stringify([fresh.counters, fresh.gauges])"), "[[],[]]");
    // Generous: only the time between two calls of one script has passed.
    EXPECT_TRUE(holds("fresh.elapsedMs >= 0 && fresh.elapsedMs < 1000"));
    EXPECT_EQ(describe("Profiler.reset()"), "null");
}

TEST_F(ProfilerModule, SnapshotWhileOffStillHasAllProperties) {
    EXPECT_EQ(eval("Object.keys(Profiler.snapshot()).join()"), "enabled,elapsedMs,counters,gauges");
    EXPECT_EQ(describe("Profiler.snapshot().enabled"), "false");
    EXPECT_EQ(describe("typeof Profiler.snapshot().elapsedMs"), "number");
}

TEST_F(ProfilerModule, CountersShowThreadNameAndMilliseconds) {
    profiler().setEnabled(true);
    profiler().record("tesk:main", "tick", 1500);
    EXPECT_EQ(eval("JSON.stringify(Profiler.snapshot().counters)"),
              R"([{"thread":"tesk:main","name":"tick","calls":1,)"
              R"("totalMs":1.5,"maxMs":1.5,"lastMs":1.5}])");
    // The total becomes 1500 + 500 = 2000 microseconds, shown as 2; the maximum stays 1.5 and the
    // last value drops to 0.5.
    profiler().record("tesk:main", "tick", 500);
    EXPECT_EQ(eval("JSON.stringify(Profiler.snapshot().counters[0])"),
              R"({"thread":"tesk:main","name":"tick","calls":2,)"
              R"("totalMs":2,"maxMs":1.5,"lastMs":0.5})");
}

// The values are recorded in another order than they are listed: "large" with 9 comes before
// "small" with 1, and a.queue before b.queue. Setting a.queue to 7 and then 4 leaves 4 as current
// and 7 as the high-water mark.
TEST_F(ProfilerModule, CountersAndGaugesKeepTheSnapshotsOrder) {
    profiler().setEnabled(true);
    profiler().record("scripting:script", "timers", 1);
    profiler().record("tesk:main", "small", 1);
    profiler().record("tesk:main", "large", 9);
    profiler().setGauge("b.queue", 2);
    profiler().setGauge("a.queue", 7);
    profiler().setGauge("a.queue", 4);
    EXPECT_EQ(eval("Profiler.snapshot().counters.map((c) => c.thread + '/' + c.name).join()"),
              "scripting:script/timers,tesk:main/large,tesk:main/small");
    EXPECT_EQ(eval("JSON.stringify(Profiler.snapshot().gauges)"),
              R"([{"name":"a.queue","current":4,"highWater":7},)"
              R"({"name":"b.queue","current":2,"highWater":2}])");
}

// 5000000000 is above 2^32, and 32 bits would keep only 705032704 of it. As a time it is 5000000
// milliseconds.
TEST_F(ProfilerModule, LargeValuesAreNotTruncated) {
    profiler().setEnabled(true);
    profiler().setGauge("big", 5000000000ULL);
    profiler().record("tesk:main", "long", 5000000000ULL);
    EXPECT_EQ(eval("String(Profiler.snapshot().gauges[0].current)"), "5000000000");
    EXPECT_EQ(eval("String(Profiler.snapshot().counters[0].totalMs)"), "5000000");
}

} // namespace
