/*
 * Exercises a script runtime from start to stop, restart and clearing, along with the diagnostics
 * switch, exception printing and thread check around it. One fixture initialises the engine on the
 * test thread and calls it directly; the other starts a real script thread, hands it work as
 * queued tasks and pumps the main-side queues while waiting. What a runtime reports is read from
 * the process-wide logger, which a capture object replaces for its lifetime, so a capture is
 * declared before the runtime it listens to. To use a runtime again, the tests let its thread end,
 * call clearState and then start it anew.
 */
#include "RuntimeFixture.h"
#include "app/Profiler.h"
#include "app/ThreadScopes.h"
#include "scripting/ScriptThreadDiagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace Vorel {
namespace {

using Testing::LogCapture;
using Testing::RuntimeFixture;

constexpr const char* diagnosticsVariable = "TESK_SCRIPT_THREAD_DIAGNOSTICS";

// ---- the diagnostics switch and thread texts ----

TEST(ScriptThreadDiagnostics, OnlyOneTrueAndUpperCaseTrueTurnThemOn) {
    struct Case {
        const char* value;
        bool on;
    };
    // The near misses show that the whole text has to match: nothing is trimmed (" 1", "true "), a
    // prefix is not enough ("11"), and mixed case such as "True" counts as off. The null entry
    // stands for an unset variable.
    const Case cases[] = {
        {nullptr, false}, {"1", true},      {"true", true},  {"TRUE", true},
        {"True", false},  {"yes", false},   {"0", false},    {"", false},
        {" 1", false},    {"true ", false}, {"tRUE", false}, {"11", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseScriptThreadDiagnosticsValue(c.value), c.on)
            << (c.value ? c.value : "(no variable)");
    }
}

TEST(ScriptThreadDiagnostics, KeepsTheFirstAnswerWhenTheVariableChanges) {
    // An earlier test in the same process may already have fixed the answer, so the test takes
    // whatever it is and does not assume a value.
    const bool first = scriptThreadDiagnosticsEnabled();
    const char* previous = std::getenv(diagnosticsVariable);
    // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
    // environment changes. After this, `previous` serves only to tell whether the variable
    // existed.
    const std::string saved = previous ? previous : "";
    // Sets the opposite of the first answer, so a second read of the environment would be noticed:
    // with `first` true the variable becomes "0", which parses as off.
    setenv(diagnosticsVariable, first ? "0" : "1", 1);
    EXPECT_EQ(scriptThreadDiagnosticsEnabled(), first);
    if (previous) {
        setenv(diagnosticsVariable, saved.c_str(), 1);
    } else {
        unsetenv(diagnosticsVariable);
    }
}

// The switch is read once per process, so the first read happens in a child.
TEST(ScriptThreadDiagnosticsDeathTest, OneTurnsThemOnForTheWholeProcess) {
    // The threadsafe style executes the test binary again for the child. A plain fork would
    // inherit an answer already cached by an earlier test in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if both calls say on. The value "no", set between them, would
    // turn the second answer off if the variable were read again.
    EXPECT_EXIT(
        {
            setenv(diagnosticsVariable, "1", 1);
            const bool first = scriptThreadDiagnosticsEnabled();
            setenv(diagnosticsVariable, "no", 1);
            std::exit(first && scriptThreadDiagnosticsEnabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ScriptThreadDiagnostics, ThreadTextsAreTheStreamForms) {
    // The C++ standard leaves the printed form of a thread id open, so this text and the
    // digits-only check below hold for a standard library that prints ids this way.
    EXPECT_EQ(threadIdText({}), "thread::id of a non-executing thread");
    const std::string current = threadIdText(std::this_thread::get_id());
    ASSERT_FALSE(current.empty());
    for (const char digit : current) {
        // The cast matters because isdigit is undefined for negative values, which a plain char
        // can hold.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(digit))) << current;
    }
}

// ---- a runtime initialised on the test thread ----

class SingleThreadRuntime : public ::testing::Test {
protected:
    // No script thread is started, so tests on this fixture may use the context directly. The
    // members are built before this body runs, so `log` already captures rows written during the
    // initialisation.
    SingleThreadRuntime() { runtime.initializeRuntime(); }

    // Runs script code that must throw, leaving its exception pending.
    void throwFrom(const std::string& code) {
        // The C++ exception is swallowed on purpose: the script's thrown value stays pending in
        // the context, where printJSException looks for it.
        try {
            runtime.context().eval(code, "<test>");
            ADD_FAILURE() << "did not throw: " << code;
        } catch (const qjs::exception&) {
        }
    }

    // A script exception is taken out of the context and rethrown as a std::runtime_error, so
    // unlike throwFrom this leaves nothing pending.
    std::string eval(const std::string& code) { return Testing::evaluateHere(runtime, code); }

    // Members are destroyed in reverse order, so the runtime goes first while its rows still land
    // in this capture.
    LogCapture log;
    Scripting runtime;
};

TEST_F(SingleThreadRuntime, PrintsAThrownValueAndClearsIt) {
    struct Case {
        const char* code;
        std::vector<std::string> rows;
    };
    // The text comes from the value's string conversion, then from its `message`, then from a
    // fixed row. In the fourth case toString throws, so "from message" is printed; in the fifth
    // the getter throws too. Emptying `stack` suppresses the second row. All cases share one
    // global scope, so another case declaring `const e` would fail as a redeclaration.
    const Case cases[] = {
        {"throw 'boom'", {"boom"}},
        {"throw undefined", {"JavaScript exception (details unavailable)"}},
        {"throw null", {"JavaScript exception (details unavailable)"}},
        {"throw { toString() { throw 1; }, message: 'from message' }", {"from message"}},
        {"throw { toString() { throw 1; }, get message() { throw 2; } }",
         {"JavaScript exception (message unavailable)"}},
        {"const e = new Error('quiet'); e.stack = ''; throw e", {"Error: quiet"}},
    };
    for (const auto& c : cases) {
        // Replaces the fixture's capture for one pass of the loop, so each case is compared with
        // its own rows only.
        LogCapture caseLog;
        throwFrom(c.code);
        Scripting::printJSException(runtime.contextHandle());
        EXPECT_EQ(caseLog.errors(), c.rows) << c.code;
        // JS_GetException takes the pending exception out, and null here means there was none.
        // This also covers the exceptions raised by the failing toString and `message` conversions
        // during printing.
        EXPECT_TRUE(JS_IsNull(JS_GetException(runtime.contextHandle()))) << c.code;
    }
}

TEST_F(SingleThreadRuntime, PrintsAnErrorWithItsStackAsASecondRow) {
    throwFrom("function fail() { throw new Error('bad'); }\nfail()");
    Scripting::printJSException(runtime.contextHandle());
    const auto rows = log.errors();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Error: bad");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check.
    EXPECT_EQ(rows[1].rfind("JavaScript stack:\n", 0), 0u) << rows[1];
    EXPECT_NE(rows[1].find("fail"), std::string::npos) << rows[1];
}

// A missing context and a context with nothing pending are told apart by their rows.
TEST_F(SingleThreadRuntime, PrintingWithoutContextOrExceptionSaysSo) {
    Scripting::printJSException(nullptr);
    Scripting::printJSException(runtime.contextHandle());
    EXPECT_EQ(log.errors(), (std::vector<std::string>{
                                "JavaScript exception (context unavailable)",
                                "JavaScript exception (details unavailable)",
                            }));
}

// A native job reports failure by returning the exception marker with the error left pending,
// which is what JS_ThrowTypeError does.
JSValue failingJob(JSContext* ctx, int, JSValueConst*) {
    return JS_ThrowTypeError(ctx, "job failed");
}

TEST_F(SingleThreadRuntime, AFailedJobIsPrintedAndTheRestWaitForTheNextCall) {
    // Queued ahead of the promise reaction below, and the engine runs jobs in order, so the
    // failure comes first.
    ASSERT_EQ(JS_EnqueueJob(runtime.contextHandle(), failingJob, 0, nullptr), 0);
    eval("globalThis.ran = 0; Promise.resolve().then(() => { ran = 1; }); 0");
    // The call still returns true after a failure but stops at the failed job. The reaction stays
    // queued, hence `ran` is "0" here and "1" after the second call.
    EXPECT_TRUE(runtime.processPendingJobsOnly());
    EXPECT_TRUE(log.hasError("TypeError: job failed"));
    EXPECT_EQ(eval("ran"), "0");
    EXPECT_TRUE(runtime.processPendingJobsOnly());
    EXPECT_EQ(eval("ran"), "1");
}

TEST_F(SingleThreadRuntime, TheJobPumpMakesItsCallerTheScriptThread) {
    bool ran = false;
    runtime.enqueueScriptThreadTask([&ran](Scripting&) { ran = true; }, "test.task", true);
    eval("globalThis.settled = false; Promise.resolve().then(() => { settled = true; }); 0");
    // One call handles both the queued script task and the promise reaction, and it records the
    // calling thread as the script thread.
    EXPECT_TRUE(runtime.executePendingJobs());
    EXPECT_TRUE(ran);
    EXPECT_EQ(eval("settled"), "true");
    EXPECT_EQ(runtime.currentScriptThreadId(), std::this_thread::get_id());
}

TEST_F(SingleThreadRuntime, InitialisationDefinesTheTimersAndTheLanguageAdditions) {
    // A missing global function would raise a ReferenceError, which evaluateHere turns into a
    // std::runtime_error, while a missing property yields undefined and makes the result "false".
    EXPECT_EQ(eval("[setTimeout, setInterval, clearTimeout, clearInterval, Object.hasOwn,"
                   " Array.prototype.at].every((f) => f instanceof Function)"),
              "true");
}

TEST_F(SingleThreadRuntime, TheThreadCheckLogsOnlyAForeignCaller) {
    // As long as no script thread is recorded, the check accepts its caller.
    EXPECT_TRUE(runtime.verifyScriptThread("unset"));
    runtime.setScriptThreadId(std::this_thread::get_id());
    EXPECT_TRUE(runtime.verifyScriptThread("own"));
    EXPECT_TRUE(log.errors().empty());

    std::thread::id other;
    // A real id of another thread is needed. The system may reuse it after the join, but not for
    // the test thread, which is still alive.
    std::thread([&other] { other = std::this_thread::get_id(); }).join();
    runtime.setScriptThreadId(other);
    EXPECT_FALSE(runtime.verifyScriptThread("probe"));
    EXPECT_EQ(log.errors(), std::vector<std::string>{"QuickJS thread violation in probe: current=" +
                                                     threadIdText(std::this_thread::get_id()) +
                                                     " expected=" + threadIdText(other)});
    // Returns to the unset state, in which the check accepts the test thread, before the fixture
    // destroys the runtime on it.
    runtime.setScriptThreadId({});
}

TEST_F(SingleThreadRuntime, ClearingReleasesTheStateWithoutRunningAnything) {
    std::vector<std::string> calls;
    auto held = std::make_shared<qjs::Value>(runtime.context().newObject());
    const std::weak_ptr<qjs::Value> watched = held;
    // Values held by hooks are released by the hooks, before the engine goes.
    runtime.addClearStateHook([&calls, held] {
        calls.push_back("first");
        *held = qjs::Value();
    });
    runtime.addClearStateHook([&calls] { calls.push_back("second"); });
    // The hook's capture is now the last owner, so `watched` can expire only if clearState also
    // destroys the hooks after calling them.
    held.reset();

    int ran = 0;
    int cancelled = 0;
    // Each queue gets work, and the tasks share one counter, so a single task run by clearState or
    // by the later pumping would show in `ran`.
    runtime.enqueueMainThreadTask([&ran] { ++ran; });
    runtime.enqueueMainThreadPostSyncTask([&ran] { ++ran; });
    ASSERT_TRUE(runtime.enqueueProcessThreadTask([&ran] { ++ran; }, [&cancelled] { ++cancelled; }));
    runtime.enqueueScriptThreadTask([&ran](Scripting&) { ++ran; }, "test.task", true);
    runtime.enqueuePromiseCompletion(1, AsyncResult::success(), nullptr);
    runtime.createPendingPromise(nullptr);
    eval("setTimeout(() => {}, 10, {}); setInterval(() => {}, 10); 0");
    runtime.eventsModule();
    // An import statement is valid only in module code, hence the module flag.
    runtime.context().eval("import { on } from 'Vorel/Event'; on('x', () => {});", "<listener>",
                           JS_EVAL_TYPE_MODULE);
    ASSERT_TRUE(runtime.hasEventListeners("x"));

    runtime.clearState();

    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(runtime.contextHandle(), nullptr);
    EXPECT_FALSE(runtime.hasEventListeners("x"));
    // Infinity means that no timer is waiting; both timers set above are gone.
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), std::numeric_limits<double>::infinity());
    EXPECT_FALSE(runtime.processThreadTasksAreOpen());
    // A closed presentation queue refuses the task by returning false.
    EXPECT_FALSE(runtime.enqueueProcessThreadTask([] {}, [] {}));
    EXPECT_EQ(runtime.processMainThreadTasks(0, nullptr), 0u);
    EXPECT_EQ(runtime.processMainThreadPostSyncTasks(0, nullptr), 0u);
    EXPECT_EQ(runtime.processScriptThreadTasks(0), 0u);
    EXPECT_EQ(ran, 0);
    // Clearing drops the queued presentation task without calling its cancel callback. A stop
    // request behaves differently and does call it.
    EXPECT_EQ(cancelled, 0);
}

// ---- the script thread ----

class ScriptThreadLifecycle : public RuntimeFixture {};

TEST_F(ScriptThreadLifecycle, StartRunsTheBootstrapOnTheScriptThreadWithTheRuntimesScopes) {
    std::thread::id bootstrapThread;
    void* renderableScope = nullptr;
    void* uiProviderScope = nullptr;
    ASSERT_TRUE(start([&](Scripting&) {
        // Plain variables are enough here, because the start returns only once the bootstrap has
        // given its answer.
        bootstrapThread = std::this_thread::get_id();
        renderableScope = Vorel::threadScopes().renderable;
        uiProviderScope = threadScopes().uiProvider;
        return true;
    }));
    EXPECT_NE(bootstrapThread, std::this_thread::get_id());
    EXPECT_EQ(runtime.currentScriptThreadId(), bootstrapThread);
    EXPECT_EQ(renderableScope, &runtime);
    EXPECT_EQ(uiProviderScope, &runtime);
    EXPECT_TRUE(runtime.isScriptThreadRunning());
    // The scopes belong to the thread, not just to the bootstrap: a task run later still sees
    // them.
    EXPECT_EQ(onScriptThread([](Scripting&) { return Vorel::threadScopes().renderable; }),
              &runtime);

    // Starting a running runtime reports success, ignores the new bootstrap and keeps the same
    // thread.
    int secondBootstraps = 0;
    EXPECT_TRUE(start([&](Scripting&) { return ++secondBootstraps > 0; }));
    EXPECT_EQ(secondBootstraps, 0);
    EXPECT_EQ(runtime.currentScriptThreadId(), bootstrapThread);
}

TEST_F(ScriptThreadLifecycle, AFailedBootstrapEndsTheThreadAndTheStart) {
    struct Case {
        const char* name;
        std::function<bool(Scripting&)> bootstrap;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"returns false", [](Scripting&) { return false; }, {}},
        {"standard exception",
         [](Scripting&) -> bool { throw std::runtime_error("broken"); },
         {"Script bootstrap failed: broken"}},
        {"other exception",
         [](Scripting&) -> bool { throw 7; },
         {"Script bootstrap failed with unknown exception"}},
        {"script exception",
         [](Scripting& owner) {
             // The script exception escapes the bootstrap and is printed like any other. With
             // `stack` emptied it gives exactly one row.
             owner.context().eval("const e = new Error('boot'); e.stack = ''; throw e", "<boot>");
             return true;
         },
         {"Error: boot"}},
    };
    for (const auto& c : cases) {
        // Declared before `failing` so that the capture outlives the runtime of its case.
        LogCapture caseLog;
        Scripting failing;
        int attempts = 0;
        EXPECT_FALSE(failing.startScriptThread(
            [&](Scripting& owner) {
                ++attempts;
                return c.bootstrap(owner);
            },
            {}))
            << c.name;
        EXPECT_EQ(attempts, 1) << c.name;
        EXPECT_FALSE(failing.isScriptThreadRunning()) << c.name;
        EXPECT_EQ(failing.currentScriptThreadId(), std::thread::id()) << c.name;
        // Nothing is left to wait for: a failed start has already ended its thread, so the stop
        // counts as finished.
        EXPECT_TRUE(failing.finishScriptStop()) << c.name;
        EXPECT_EQ(caseLog.errors(), c.rows) << c.name;

        failing.clearState();
        // After clearState the same object can be started again; the failure does not stick.
        EXPECT_TRUE(failing.startScriptThread(acceptBootstrap, {})) << c.name;
    }
}

TEST_F(ScriptThreadLifecycle, AThreadThatCannotBeCreatedFailsTheStartAndLeavesTheRuntimeIdle) {
    // Hides the fixture's `log` and takes its place, and is declared before `failing` to outlive
    // it.
    LogCapture log;
    Scripting failing;
    int launches = 0;
    // Only the first launch fails, with the error std::thread itself raises when the system has no
    // thread to give. The second launch creates a real thread, so one launcher covers both failure
    // and recovery.
    failing.setThreadLauncher([&](std::function<void()> body) {
        if (++launches == 1) {
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::thread(std::move(body));
    });
    int attempts = 0;
    // Counts its runs and accepts: the incremented count is above zero, so the result is true.
    const auto countingBootstrap = [&](Scripting&) { return ++attempts > 0; };

    EXPECT_FALSE(failing.startScriptThread(countingBootstrap, {}));
    EXPECT_EQ(attempts, 0);
    EXPECT_FALSE(failing.isScriptThreadRunning());
    EXPECT_TRUE(failing.finishScriptStop());
    // Would wait for ever for a thread that never ran.
    failing.stopScriptThread();
    // The wording is taken from the error category, since the message for EAGAIN differs between
    // platforms.
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Could not start the script thread: " +
                                                     std::generic_category().message(EAGAIN)});

    failing.clearState();
    EXPECT_TRUE(failing.startScriptThread(countingBootstrap, {}));
    EXPECT_EQ(attempts, 1);
}

TEST_F(ScriptThreadLifecycle, StoppingARuntimeThatNeverStartedReturnsAtOnce) {
    runtime.stopScriptThread();
    EXPECT_TRUE(runtime.finishScriptStop());
    EXPECT_FALSE(runtime.isScriptThreadRunning());
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ScriptThreadLifecycle, FinishingTheStopWaitsForTheThreadToEnd) {
    ASSERT_TRUE(start());
    std::promise<void> release;
    // The task holds its own copy of the shared future. Should an assertion end the test early,
    // destroying the promise makes the gate ready, so the script thread is not left waiting.
    std::shared_future<void> gate = release.get_future().share();
    std::atomic<bool> blocked{false};
    runtime.enqueueScriptThreadTask(
        [gate, &blocked](Scripting&) {
            // Set before the wait, so the test knows the thread is inside the task when it asks
            // for the stop.
            blocked = true;
            gate.wait();
        },
        "test.block", true);
    ASSERT_TRUE(waitFor([&] { return blocked.load(); }));

    runtime.requestScriptStop();
    // finishScriptStop does not block: it answers false while the thread is still busy, so a
    // caller polls it. Once it has returned true, further calls do too.
    EXPECT_FALSE(runtime.finishScriptStop());
    EXPECT_TRUE(runtime.isScriptThreadRunning());

    release.set_value();
    ASSERT_TRUE(waitFor([&] { return runtime.finishScriptStop(); }));
    EXPECT_TRUE(runtime.finishScriptStop());
    EXPECT_FALSE(runtime.isScriptThreadRunning());
    EXPECT_EQ(runtime.currentScriptThreadId(), std::thread::id());
}

uint64_t profiledCalls(const std::string& category, const std::string& name) {
    for (const auto& counter : Profiler::instance().snapshot().counters) {
        if (counter.thread == category && counter.name == name) {
            return counter.calls;
        }
    }
    // A counter that was never recorded reads as zero calls.
    return 0;
}

TEST_F(ScriptThreadLifecycle,
       ASecondStopRequestQueuesNoSecondCleanupButClosesThePresentationQueue) {
    // The name becomes part of the profiler category checked below, "stopTwice:script", so it is
    // set before the thread starts.
    runtime.name = "stopTwice";
    Profiler::instance().reset();
    Profiler::instance().setEnabled(true);
    ASSERT_TRUE(start());
    int cancelled = 0;
    // A stop request closes the queue, so it is opened again each time to give the next request
    // something to cancel.
    const auto offerPresentationTask = [&] {
        runtime.openProcessThreadTasks();
        return runtime.enqueueProcessThreadTask([] {}, [&cancelled] { ++cancelled; });
    };

    ASSERT_TRUE(offerPresentationTask());
    runtime.requestScriptStop();
    // The request cancels the waiting presentation task before it returns.
    EXPECT_EQ(cancelled, 1);
    ASSERT_TRUE(offerPresentationTask());
    runtime.requestScriptStop();
    EXPECT_EQ(cancelled, 2);
    ASSERT_TRUE(waitFor([&] { return runtime.finishScriptStop(); }));

    // Two requests, but the cleanup job ran once.
    EXPECT_EQ(profiledCalls("stopTwice:script", "job:module.scriptCleanup"), 1u);
    // The profiler is shared by the whole process, so it is switched off for the tests that
    // follow.
    Profiler::instance().setEnabled(false);
}

TEST_F(ScriptThreadLifecycle, TheStopRejectsPendingPromisesAndRunsTheirHandlersFirst) {
    ASSERT_TRUE(startRecording());
    // Returns after the task has run, so both promises exist and have their handlers before the
    // stop begins.
    onScriptThread([](Scripting& owner) {
        for (const char* name : {"first", "second"}) {
            owner.context().global().setProperty(name, owner.createPendingPromise(nullptr));
        }
        // The first handler runs long enough to meet the engine's interrupt checks.
        owner.context().eval("first.catch((e) => {"
                             "  let n = 0; for (let i = 0; i < 100000; i++) { n++; }"
                             "  record('first: ' + e.message); });"
                             "second.catch((e) => record('second: ' + e.message));",
                             "<test>");
    });

    // A stop interrupts running scripts, yet the long loop in the first handler has to finish: the
    // interruption must not hit handlers run by the cleanup. Both rows are complete once this
    // returns.
    runtime.stopScriptThread();

    auto rows = recorder.rows();
    // Sorted because the order in which the promises are rejected is not what this test fixes.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"first: Runtime is closing",
                                              "second: Runtime is closing"}));
}

TEST_F(ScriptThreadLifecycle, TheStopFinishesEvenWhenItsCleanupFails) {
    ASSERT_TRUE(start());
    onScriptThread([](Scripting& owner) {
        owner.createPendingPromise(nullptr);
        // Not even the rejection reason of the pending promise can be made now.
        JS_SetMemoryLimit(JS_GetRuntime(owner.contextHandle()), 1);
    });

    runtime.stopScriptThread();

    EXPECT_FALSE(runtime.isScriptThreadRunning());
}

TEST_F(ScriptThreadLifecycle, TheStopEndsAScriptThatNeverReturns) {
    ASSERT_TRUE(start());
    std::atomic<bool> entered{false};
    runtime.enqueueScriptThreadTask(
        [&entered](Scripting& owner) {
            // Set just before the endless script begins, so the stop request may arrive slightly
            // before the loop or during it; both must end it.
            entered = true;
            owner.context().eval("for (;;) {}", "<endless>");
        },
        "test.endless", true);
    ASSERT_TRUE(waitFor([&] { return entered.load(); }));

    runtime.stopScriptThread();

    EXPECT_FALSE(runtime.isScriptThreadRunning());
    // The text QuickJS gives a script that was ended through its interrupt handler.
    EXPECT_TRUE(log.hasError("InternalError: interrupted"));
}

TEST_F(ScriptThreadLifecycle, LongScriptsRunToTheirEndWhileNoStopIsRequested) {
    ASSERT_TRUE(start());
    // Counterpart of the endless script: the loop is long enough to meet the interrupt checks,
    // which must let it continue.
    EXPECT_EQ(eval("let n = 0; for (let i = 0; i < 300000; i++) { n++; } n"), "300000");
}

TEST_F(ScriptThreadLifecycle, ADueTimerWakesTheWaitingLoop) {
    ASSERT_TRUE(startRecording());
    eval("setTimeout(() => record('fired'), 50); 0");
    // Script time starts at 0 and here moves only when updateScriptTimeMs is called, so a delay of
    // 50 is due at 50.0. Moving the time to 60.0 passes that point and must also wake the sleeping
    // loop.
    EXPECT_EQ(runtime.nextTimerFireTimeMs(), 50.0);
    runtime.updateScriptTimeMs(60.0);
    EXPECT_TRUE(waitFor([&] { return recorder.has("fired"); }));
}

// With a clock that runs between ticks (a main-loop wake is installed) the
// script thread times its timers itself: no tick claims them, and the main
// loop is not woken for them.
TEST_F(ScriptThreadLifecycle, WithARunningClockTimersFireWithoutTicksOrMainLoopWakes) {
    std::atomic<int> mainLoopWakes{0};
    runtime.setMainThreadWakeCallback([&mainLoopWakes] { ++mainLoopWakes; });
    ASSERT_TRUE(startRecording());
    // Starting the runtime may already have woken the main loop, so only wakes after this point
    // count.
    const int wakesBefore = mainLoopWakes;
    eval("setTimeout(() => record('once'), 1); let n = 0;"
         "const i = setInterval(() => { if (++n === 3) { clearInterval(i); record('thrice'); } }, 2);"
         "0");
    EXPECT_TRUE(waitFor([&] { return recorder.has("once") && recorder.has("thrice"); }));
    EXPECT_EQ(mainLoopWakes, wakesBefore);
    // The callback refers to a local counter, while the runtime belongs to the fixture and
    // outlives it. The thread is ended first, then the callback removed, so neither can touch the
    // counter afterwards.
    runtime.stopScriptThread();
    runtime.setMainThreadWakeCallback({});
}

TEST_F(ScriptThreadLifecycle, PreRenderRequestsReachTheListenersWithTheirValues) {
    // The listener is registered within the bootstrap, so it is in place before the start returns
    // and the request below cannot miss it.
    ASSERT_TRUE(start([this](Scripting& owner) {
        recorder.install(owner);
        owner.eventsModule();
        owner.context().eval("import { on } from 'Vorel/Event';"
                             "on('preRender', (e) => record(JSON.stringify(e)));",
                             "<listener>", JS_EVAL_TYPE_MODULE);
        return true;
    }));
    runtime.requestPreRenderTick(3, 1.5, 0.25, {1, 2}, {3, 4}, {640, 480});
    ASSERT_TRUE(waitFor([&] { return !recorder.rows().empty(); }));
    // The comparison is on text, so the order of the payload's properties matters too. The
    // fractions 1.5 and 0.25 are exact in binary and print without rounding.
    EXPECT_EQ(recorder.rows().front(),
              R"({"windowId":3,"time":1.5,"integration":0.25,"cameraPosition":{"x":1,"y":2},)"
              R"("cameraFrame":{"x":3,"y":4},"viewport":{"x":640,"y":480}})");
}

TEST_F(ScriptThreadLifecycle, ALoopThatFailsWithoutAStopRequestCallsTheExitHandler) {
    std::atomic<int> unexpectedExits{0};
    runtime.setUnexpectedExitHandler([&unexpectedExits] { ++unexpectedExits; });
    ASSERT_TRUE(start());
    runtime.enqueueScriptThreadTask(
        [](Scripting& owner) {
            // From here on no engine allocation succeeds, so building the
            // preRender payload fails inside the loop itself.
            JS_SetMemoryLimit(JS_GetRuntime(owner.contextHandle()), 1);
            // This only leaves a request; the loop builds the payload after the task, so the
            // failure is the loop's and not the task's.
            owner.requestPreRenderTick(1, 0.0, 0.0, {}, {}, {});
        },
        "test.exhaust", true);

    // Becomes true although nobody asked for a stop, because the failed loop ended its thread.
    ASSERT_TRUE(waitFor([&] { return runtime.finishScriptStop(); }));
    EXPECT_EQ(unexpectedExits.load(), 1);
    EXPECT_TRUE(log.hasError("Script thread loop failed with unknown exception"));
    EXPECT_TRUE(log.hasError("Script thread ended unexpectedly"));
}

TEST_F(ScriptThreadLifecycle, ARestartGivesAFreshRuntime) {
    std::atomic<int> unexpectedExits{0};
    runtime.setUnexpectedExitHandler([&unexpectedExits] { ++unexpectedExits; });
    // Ids count up within one runtime, so they show whether the state is fresh: 1 and 2 before the
    // restart, then 1 again.
    const auto newPromiseId = [this] {
        return onScriptThread([](Scripting& owner) {
            uint64_t id = 0;
            owner.createPendingPromise(&id);
            return id;
        });
    };
    ASSERT_TRUE(startRecording());
    eval("globalThis.leftOver = 1; 0");
    EXPECT_EQ(newPromiseId(), 1u);
    EXPECT_EQ(newPromiseId(), 2u);

    runtime.stopScriptThread();
    // Called only after the thread has ended, since a QuickJS runtime must not be used by two
    // threads at once.
    runtime.clearState();
    EXPECT_EQ(runtime.contextHandle(), nullptr);

    ASSERT_TRUE(startRecording());
    EXPECT_EQ(eval("'leftOver' in globalThis"), "false");
    EXPECT_EQ(newPromiseId(), 1u);
    // Clearing closes the presentation queue, so the new start has to open it again.
    EXPECT_TRUE(runtime.processThreadTasksAreOpen());
    // A requested stop does not count as an unexpected exit.
    EXPECT_EQ(unexpectedExits.load(), 0);
}

} // namespace
} // namespace Vorel
