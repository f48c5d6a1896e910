/*
 * Checks the script module Vorel/Engine by calling its exports from JavaScript and comparing the
 * settled promise, or the error thrown at once, with an expected text. The main fixture registers
 * and imports the module and installs runtime and engine as services, so a script call ends in a
 * change of engine.state or in a value read back. Arguments are converted during the call, while
 * the work waits in a queue until it is drained. Two more fixtures leave the services out to show
 * the fallback values, and run the calls from a real script thread.
 */
#include "scripting/EngineModule.h"

#include "RuntimeFixture.h"
#include "ScriptModuleFixture.h"
#include "app/Engine.h"
#include "app/TeskGlobal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Vorel::Testing::ScriptModuleFixture;

// "Vorel/Engine" imported as `Engine`, over an installed engine and runtime.
class EngineModule : public ScriptModuleFixture {
protected:
    EngineModule() {
        // The module must be registered before importAs can resolve its name.
        Module::Engine(runtime, engine);
        importAs("Vorel/Engine", "Engine");
    }

    // Not a pure query: it processes the waiting tasks and returns their number.
    uint64_t queuedMainThreadTasks() { return runtime.processMainThreadTasks(0, nullptr); }

    Vorel::Engine engine;
    // Declared after engine and so destroyed before it, while the pointer it holds is still valid.
    TeskGlobal::ScopedServices services{
        TeskGlobal::Services{.scripting = &runtime, .engine = &engine}};
};

TEST_F(EngineModule, SetRunStateStoresTheStateConvertedByToInt32) {
    struct Case {
        const char* argument;
        int32_t storedInternal;
    };
    // The argument is converted first: '4' gives 4, 3.9 is cut to 3, and undefined becomes NaN and
    // then 0. Values that are no state are not stored as given: -1 ends as Running and 99 as 3.
    const Case cases[] = {
        {"'4'", 4},
        {"3.9", 3},
        {"undefined", 0},
        {"-1", Vorel::Engine::Running},
        {"99", 3},
        {"6", Vorel::Engine::QuitRequested},
        {"7", Vorel::Engine::ScriptRestartRequested},
        {"1, 'ignored'", Vorel::Engine::RenderingSuspended},
    };
    for (const Case& c : cases) {
        // Puts the state back, so that no case passes on the value stored by the one before it.
        engine.state = Vorel::Engine::UpdatesSuspended;
        EXPECT_EQ(settle(std::string("Engine.setRunState(") + c.argument + ")"),
                  "resolved:undefined")
            << c.argument;
        EXPECT_EQ(engine.state, c.storedInternal) << c.argument;
    }
}

// These errors are thrown by the call itself instead of rejecting a promise, and the count of 0
// shows that no work was left behind.
TEST_F(EngineModule, ArgumentErrorsThrowAtOnceAndQueueNothing) {
    struct Case {
        const char* call;
        const char* thrown;
    };
    const Case cases[] = {
        {"Engine.setRunState()", "throws TypeError: Expected at least 1 arguments but received 0"},
        {"Engine.validateVersion()",
         "throws TypeError: Expected at least 1 arguments but received 0"},
        {"Engine.setRunState(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"Engine.validateVersion({ toString() { throw new RangeError('no text'); } })",
         "throws RangeError: no text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(c.call), c.thrown) << c.call;
        EXPECT_EQ(queuedMainThreadTasks(), 0u) << c.call;
    }
}

TEST_F(EngineModule, GetRunStateReportsThePublicRunState) {
    EXPECT_EQ(settle("Engine.getRunState()"), "resolved:3");
    engine.state = Vorel::Engine::QuitRequested;
    EXPECT_EQ(settle("Engine.getRunState()"), "resolved:6");
}

TEST_F(EngineModule, WorksRunInCallOrder) {
    // Both calls are queued before either work runs, so "resolved:1" proves that the set ran ahead
    // of the get.
    eval("track('set', Engine.setRunState(1)); track('get', Engine.getRunState());");
    EXPECT_EQ(outcome("get"), "pending");
    runUntilIdle();
    EXPECT_EQ(outcome("set"), "resolved:undefined");
    EXPECT_EQ(outcome("get"), "resolved:1");
}

TEST_F(EngineModule, QuitRequestsTheQuitState) {
    EXPECT_EQ(settle("Engine.quit()"), "resolved:undefined");
    EXPECT_EQ(engine.state, Vorel::Engine::QuitRequested);
}

TEST_F(EngineModule, GetTimeResolvesWithScriptSecondsAndIgnoresArguments) {
    // 2500 milliseconds are reported as 2.5 seconds.
    runtime.updateScriptTimeMs(2500.0);
    for (const char* call : {"Engine.getTime()", "Engine.getTime(1, 2)"}) {
        EXPECT_EQ(settle(call), "resolved:2.5") << call;
    }
}

TEST_F(EngineModule, GetVersionResolvesWithTheVersionObject) {
    eval("track('version', Engine.getVersion());");
    runUntilIdle();
    // JSON.stringify lists properties in creation order, so this fixes their order as well as
    // their values.
    EXPECT_EQ(eval("JSON.stringify(outcomes.version.value)"),
              R"({"major":0,"minor":5,"patch":1,"semver":"0.5.1","build":875,)"
              R"("gitCommit":"5e2c9a41","gitDirty":false})");
}

TEST_F(EngineModule, EveryGetVersionBuildsANewObject) {
    eval("track('first', Engine.getVersion()); track('second', Engine.getVersion());");
    runUntilIdle();
    // With a shared object, a script that changes its result would change what other callers see.
    EXPECT_TRUE(holds("outcomes.first.value !== outcomes.second.value"));
    EXPECT_TRUE(holds("JSON.stringify(outcomes.first.value) === "
                      "JSON.stringify(outcomes.second.value)"));
}

TEST_F(EngineModule, ValidateVersionChecksTheConvertedText) {
    struct Case {
        const char* argument;
        const char* outcome;
    };
    // The ranges are tested against version 0.5.1, so '>=0.5.0' holds and '<0.5.0' does not. The
    // number 5 is checked as the text "5".
    const Case cases[] = {
        {"'>=0.5.0'", "resolved:true"},
        {"'<0.5.0'", "resolved:false"},
        {"5", "resolved:false"},
        {"{ toString: () => '0.5.1' }", "resolved:true"},
        // The C function reads up to the first NUL.
        {"'0.5.1\\0 garbage'", "resolved:true"},
        {"'0.5.1 garbage'", "resolved:false"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settle(std::string("Engine.validateVersion(") + c.argument + ")"), c.outcome)
            << c.argument;
    }
}

TEST_F(EngineModule, ConvertedTextOutlivesTheScriptString) {
    // The text is joined at run time and no script variable keeps it. The collection below runs
    // before the queued work does, so that work has to own the text it reads.
    eval("track('valid', Engine.validateVersion(['0.5', '.1'].join('')));");
    JS_RunGC(JS_GetRuntime(context()));
    runUntilIdle();
    EXPECT_EQ(outcome("valid"), "resolved:true");
}

// Without an engine the C functions fall back: running, and no change.
class EngineModuleWithoutEngine : public ScriptModuleFixture {
protected:
    // The module gets an engine here, but no services are installed. The calls still resolve, yet
    // they do not reach this engine.
    EngineModuleWithoutEngine() {
        Module::Engine(runtime, engine);
        importAs("Vorel/Engine", "Engine");
    }

    Vorel::Engine engine;
};

TEST_F(EngineModuleWithoutEngine, ReportsRunningAndChangesNothing) {
    EXPECT_EQ(settle("Engine.setRunState(1)"), "resolved:undefined");
    EXPECT_EQ(settle("Engine.quit()"), "resolved:undefined");
    EXPECT_EQ(settle("Engine.getRunState()"), "resolved:3");
    EXPECT_EQ(settle("Engine.getTime()"), "resolved:0");
    EXPECT_EQ(engine.state, Vorel::Engine::Running);
}

// The module on a real script thread: calls hop to the main thread and back.
class EngineModuleOnScriptThread : public Vorel::Testing::RuntimeFixture {
protected:
    Vorel::Engine engine;
    TeskGlobal::ScopedServices services{
        TeskGlobal::Services{.scripting = &runtime, .engine = &engine}};
};

TEST_F(EngineModuleOnScriptThread, SettlesThroughTheMainThreadQueue) {
    // The recorder and the module must both be in place before the script below imports the one
    // and calls the other.
    ASSERT_TRUE(start([this](Vorel::Scripting& owner) {
        recorder.install(owner);
        Module::Engine(owner, engine);
        return true;
    }));
    onScriptThread([](Vorel::Scripting& owner) {
        owner.context().eval(R"(
            import * as Engine from 'Vorel/Engine';
            Engine.setRunState(1).then((value) => record('set:' + value));
            Engine.getRunState().then((state) => record('state:' + state));
        )",
                             "<test>", JS_EVAL_TYPE_MODULE);
        return true;
    });
    // The evaluation returns before the promises settle, so the test waits for both rows.
    // "state:1" shows that the second call saw the state set by the first.
    ASSERT_TRUE(waitFor([this] { return recorder.rows().size() == 2; }));
    EXPECT_EQ(recorder.rows(), (std::vector<std::string>{"set:undefined", "state:1"}));
    EXPECT_EQ(engine.state, Vorel::Engine::RenderingSuspended);
}

} // namespace
