/*
 * Checks script time as the C function reports it, in seconds, and as the runtime's own clock
 * counts it between ticks.
 */
#include "app/TeskGlobal.h"
#include "app/tesk_engine.h"
#include "scripting/Scripting.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineTimeApi, ReadsTheRuntimesScriptTimeInSeconds) {
    EXPECT_EQ(tesk_engine_get_time(), 0.0);
    Vorel::Scripting runtime;
    runtime.updateScriptTimeMs(2500.0);
    TeskGlobal::ScopedServices installed{TeskGlobal::Services{.scripting = &runtime}};
    EXPECT_DOUBLE_EQ(tesk_engine_get_time(), 2.5);
}

TEST(ScriptClock, ContinuesFromTheLastTickOnceTheMainLoopDrivesIt) {
    Vorel::Scripting runtime;
    runtime.updateScriptTimeMs(1000.0);
    EXPECT_EQ(runtime.scriptTimeNowMs(), 1000.0);
    // From here on the clock runs between ticks, so the checks below use bounds instead of exactly
    // 5000.
    runtime.setMainThreadWakeCallback([] {});
    runtime.updateScriptTimeMs(5000.0);
    const double first = runtime.scriptTimeNowMs();
    const double second = runtime.scriptTimeNowMs();
    EXPECT_GE(first, 5000.0);
    EXPECT_GE(second, first);
    EXPECT_LT(second, 6000.0);
}

} // namespace
