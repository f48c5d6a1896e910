/*
 * Loads small test plugins as shared libraries through a module host and checks what each one
 * leaves behind: a JavaScript error, a log of hook calls, and a library that is still open or not.
 * The first fixture calls the host directly on the test thread, so its hooks are logged as "main".
 * The second drives a runtime whose script thread imports the plugins, and script-side hooks are
 * logged there as "other". Shutdown goes through script hooks, engine hooks, destroy and the
 * closing of libraries, and the expected log lines spell that order out.
 */
#include "native/NativeModuleHost.h"

#include "PluginLog.h"
#include "scripting/ModuleLoader.h"
#include "scripting/RuntimeFixture.h"
#include "scripting/ScriptTestContext.h"
#include "scripting/Scripting.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Vorel::Testing::pluginLoaded;
using Vorel::Testing::PluginLog;
using Vorel::Testing::pluginPath;
using Strings = std::vector<std::string>;

// A host on the test thread, which plays the main thread and (for load) the
// script thread.
class NativeModuleHostTest : public ::testing::Test {
protected:
    // Set before a test's first load, because "Module/..." names are looked up in these
    // directories.
    NativeModuleHostTest() { host.setSearchPaths({TESK_TEST_PLUGIN_DIR}); }

    // What load leaves thrown in the context, as "Name: message" ("null": nothing).
    std::string loadFailure(const std::string& specifier) {
        // A failed load returns null and leaves its exception pending. Taking it out clears the
        // context, so the next load starts with nothing thrown.
        EXPECT_EQ(host.load(script.ctx(), specifier.c_str()), nullptr);
        return script.takeException();
    }

    // Members are destroyed in reverse order: the host goes first, while the runtime it refers to,
    // the context and the log still exist.
    PluginLog log;
    ScriptTestContext script;
    Vorel::Scripting runtime;
    Vorel::NativeModuleHost host{runtime};
};

TEST_F(NativeModuleHostTest, EveryLoadFailureHasItsOwnError) {
    struct Case {
        std::string module;
        std::string error;
    };
    // The rows follow the stages of a load: the name check, opening the library, finding the entry
    // symbol, checking the returned instance, and the integration itself. The text tells how far a
    // load got. "a.b" is refused by its name alone, while "missing_module-2" shows that
    // underscore, hyphen and digit pass the name check and the load fails only at opening.
    const std::vector<Case> cases{
        {"", "ReferenceError: Unsafe native module name: Module/"},
        {"a.b", "ReferenceError: Unsafe native module name: Module/a.b"},
        {"..", "ReferenceError: Unsafe native module name: Module/.."},
        {"a/b", "ReferenceError: Unsafe native module name: Module/a/b"},
        {"a b", "ReferenceError: Unsafe native module name: Module/a b"},
        {"caf\xc3\xa9", "ReferenceError: Unsafe native module name: Module/caf\xc3\xa9"},
        {"missing_module-2",
         "ReferenceError: Failed to load native module libvr-missing_module-2.so: "
         "libvr-missing_module-2.so: cannot open shared object file: No such file or directory"},
        {"noentry", "ReferenceError: Native module " + pluginPath("noentry") +
                        " has no Vorel entry point: " + pluginPath("noentry") +
                        ": undefined symbol: vorel_plugin_integrate"},
        {"noinstance", "InternalError: Native module " + pluginPath("noinstance") +
                           " returned an invalid instance"},
        {"oldversion", "InternalError: Native module " + pluginPath("oldversion") +
                           " returned an invalid instance"},
        {"nomodule", "InternalError: Native module " + pluginPath("nomodule") +
                         " returned an invalid instance"},
        {"throwsatentry", "InternalError: Native module " + pluginPath("throwsatentry") +
                              " failed to integrate: integration of throwsatentry broke"},
        // A module that raised no error of its own is named with its code.
        {"refuses", "InternalError: Native module " + pluginPath("refuses") +
                        " failed to integrate: error code 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // A refused module's library must not stay open, unlike that of a loaded module, which
        // stays until closeLibraries.
        EXPECT_EQ(loadFailure("Module/" + c.module), c.error);
        EXPECT_FALSE(pluginLoaded(c.module));
    }
    // A specifier without the "Module/" prefix is no error: load returns null with nothing thrown,
    // so the null alone does not mean failure.
    EXPECT_EQ(host.load(script.ctx(), "Other/counter"), nullptr);
    EXPECT_EQ(script.takeException(), "null");
    // None of the refused modules may stay registered, or its hooks would count here.
    EXPECT_FALSE(host.needsPeriodicUpdates());
    EXPECT_FALSE(host.needsContinuousRendering());
}

// A record of another version has another layout: none of its hooks is
// read. Refused records of this version still get their cleanup hooks.
TEST_F(NativeModuleHostTest, RefusedInstancesOfThisVersionAloneGetTheirCleanupHooks) {
    // The error texts are ignored here; only the hook calls that each refusal leaves in the log
    // matter.
    for (const char* module : {"oldversion", "nomodule", "refuses", "throwsatentry"}) {
        loadFailure(std::string("Module/") + module);
    }
    // oldversion leaves just its integrate line, while nomodule, refused with the same error text,
    // also gets shutdownScript, shutdownEngine and destroy, in that order. throwsatentry logs no
    // integrate line, yet its throw does not keep the host from running its cleanup hooks.
    EXPECT_EQ(log.lines(),
              (Strings{"oldversion integrate main", "nomodule integrate main",
                       "nomodule shutdownScript main", "nomodule shutdownEngine main",
                       "nomodule destroy main", "refuses integrate main",
                       "refuses shutdownScript main", "refuses shutdownEngine main",
                       "refuses destroy main", "throwsatentry shutdownScript main",
                       "throwsatentry shutdownEngine main", "throwsatentry destroy main"}));
}

TEST_F(NativeModuleHostTest, NoImportOnceTheScriptsShutDown) {
    host.shutdownScript();
    EXPECT_TRUE(host.isClosing());
    // The refusal comes from the host's state and not from the module: counter loads without error
    // in the tests below.
    EXPECT_EQ(loadFailure("Module/counter"), "ReferenceError: Native plugin host is shutting down");
    EXPECT_FALSE(pluginLoaded("counter"));
}

TEST_F(NativeModuleHostTest, HooksDecideWhatTheEngineLoopDrives) {
    struct Case {
        const char* module;
        bool periodic;
        bool continuous;
    };
    for (const Case c : {Case{"nohooks", false, false}, Case{"renderonly", false, true},
                         Case{"counter", true, true}}) {
        SCOPED_TRACE(c.module);
        // A fresh host for each module, since the two answers are given for the host as a whole
        // and would otherwise mix the modules.
        Vorel::NativeModuleHost own(runtime);
        own.setSearchPaths({TESK_TEST_PLUGIN_DIR});
        ASSERT_NE(own.load(script.ctx(), (std::string("Module/") + c.module).c_str()), nullptr);
        // renderonly, which the next test shows taking renderBegin but neither engineSolve nor
        // engineRender, asks for continuous rendering without periodic updates. counter takes all
        // three and asks for both.
        EXPECT_EQ(own.needsPeriodicUpdates(), c.periodic);
        EXPECT_EQ(own.needsContinuousRendering(), c.continuous);
    }
}

// Each shutdown hook runs once (script shutdown only while the engine still
// runs the module); modules are destroyed last loaded first and
// their libraries closed first loaded first, only by closeLibraries.
TEST_F(NativeModuleHostTest, EngineStepsReachEveryModuleAndShutdownRunsOnceInOrder) {
    ASSERT_NE(host.load(script.ctx(), "Module/counter"), nullptr);
    ASSERT_NE(host.load(script.ctx(), "Module/renderonly"), nullptr);
    // renderonly has no log line for this step or the next: a step passes over modules without its
    // hook. renderBegin reaches both modules, in load order.
    host.engineSolve();
    host.engineRender();
    host.renderBegin(7, 1.5, 0.0);
    // Called without shutdownScript first, so the log holds no shutdownScript line, and the later
    // destroy does not make up for it.
    host.shutdownEngine();
    // Leaves no line, because a module whose engine side is shut down gets no more engine steps.
    host.engineSolve();
    host.destroy();
    // The second call finds nothing left to destroy and adds no line.
    host.destroy();
    EXPECT_TRUE(pluginLoaded("counter"));
    EXPECT_TRUE(pluginLoaded("renderonly"));
    host.closeLibraries();
    EXPECT_FALSE(pluginLoaded("counter"));
    EXPECT_FALSE(pluginLoaded("renderonly"));
    EXPECT_EQ(log.lines(),
              (Strings{"counter integrate main", "renderonly integrate main",
                       "counter engineSolve main", "counter engineRender main",
                       "counter renderBegin main", "renderonly renderBegin main",
                       "counter shutdownEngine main", "renderonly shutdownEngine main",
                       "renderonly destroy main", "counter destroy main", "counter unload main"}));
}

TEST_F(NativeModuleHostTest, AThrowingHookEndsItsPassAndLeavesShutdownWhole) {
    // Errors thrown by shutdown hooks are logged and not passed on, so they have to be captured
    // here.
    const Vorel::Testing::LogCapture errors;
    ASSERT_NE(host.load(script.ctx(), "Module/throwinghooks"), nullptr);
    ASSERT_NE(host.load(script.ctx(), "Module/counter"), nullptr);
    const std::string module = "Native module " + pluginPath("throwinghooks") + " ";
    try {
        // throwinghooks was loaded first, so its throw ends the pass before counter is reached:
        // the log has no engineSolve line for counter.
        host.engineSolve();
        ADD_FAILURE() << "the hook's error did not pass on";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(),
                  module + "engineSolve hook failed: engineSolve of throwinghooks broke");
    }
    // No shutdown was asked for before, so destroy first runs the script hooks of both modules,
    // then their engine hooks, and then destroys them in reverse load order. A throw from one hook
    // does not stop the next.
    host.destroy();
    host.closeLibraries();
    EXPECT_FALSE(pluginLoaded("throwinghooks"));
    EXPECT_EQ(
        log.lines(),
        (Strings{"counter integrate main", "throwinghooks engineSolve main",
                 "throwinghooks shutdownScript main", "counter shutdownScript main",
                 "throwinghooks shutdownEngine main", "counter shutdownEngine main",
                 "counter destroy main", "throwinghooks destroy main", "counter unload main"}));
    // For "destroy" the expected text ends in "destroy hook failed: destroy of throwinghooks
    // broke".
    for (const char* hook : {"shutdownScript", "shutdownEngine", "destroy"}) {
        EXPECT_TRUE(
            errors.hasError(module + hook + " hook failed: " + hook + " of throwinghooks broke"))
            << hook;
    }
}

TEST(NativeModuleHostLifetimeTest, LoaderContextLivesUntilReplacedOrTheHostIsGone) {
    Vorel::Scripting runtime;
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    // Weak pointers watch the contexts without keeping them alive; both owners are moved into the
    // host below.
    std::weak_ptr<int> firstWatch = first;
    std::weak_ptr<int> secondWatch = second;
    {
        Vorel::NativeModuleHost host(runtime);
        host.retainLoaderContext(std::move(first));
        host.retainLoaderContext(std::move(second));
        EXPECT_TRUE(firstWatch.expired());
        EXPECT_FALSE(secondWatch.expired());
        // Neither call lets go of the context. The host's destructor does, at the end of this
        // block.
        host.destroy();
        host.closeLibraries();
        EXPECT_FALSE(secondWatch.expired());
    }
    EXPECT_TRUE(secondWatch.expired());
}

// A runtime on its own script thread, whose scripts import the test plugins.
class NativeModulesOfARuntime : public Vorel::Testing::RuntimeFixture {
protected:
    NativeModulesOfARuntime() {
        // Installed before the runtime starts, so that its nativeModules() is a real module host.
        runtime.setNativeModulesFactory(Vorel::NativeModuleHost::factory());
    }

    bool startImporting() {
        return start([this](Vorel::Scripting& owner) {
            // The recorder, the loader and the search path are all set up here, before a test
            // evaluates its first import.
            recorder.install(owner);
            Vorel::installModuleLoader(owner, {});
            owner.nativeModules().setSearchPaths({TESK_TEST_PLUGIN_DIR});
            return true;
        });
    }

    void import(const std::string& module) {
        // An import settles later, so its outcome is recorded for the test to wait on: "counter 1
        // 0 0" on success, the error's text on failure. The name is pasted in as it is and must
        // not contain a quote.
        eval("import('Module/" + module +
             "').then(m => record(m.name + ' ' + m.capabilities), e => record(String(e)))");
    }

    PluginLog pluginLog;
};

TEST_F(NativeModulesOfARuntime, ImportedModulesRunOnTheirThreadsAndCloseAfterTheEngine) {
    ASSERT_TRUE(startImporting());
    import("counter");
    ASSERT_TRUE(waitFor([&] { return recorder.has("counter 1 0 0"); }));
    import("refuses");
    ASSERT_TRUE(waitFor([&] {
        return recorder.has("InternalError: Native module " + pluginPath("refuses") +
                            " failed to integrate: error code 1");
    }));

    // Called on the test thread, but the hook is logged as "other": the update is handed to the
    // script thread, hence the wait. engineSolve runs right here.
    runtime.nativeModules().scriptUpdate(2.0, 1.0 / 30.0);
    ASSERT_TRUE(waitFor([&] { return pluginLog.has("counter scriptUpdate other"); }));
    runtime.nativeModules().engineSolve();
    // The script thread runs the shutdownScript hooks before it ends, which is why that line says
    // "other". clearState later destroys the modules and closes their libraries on this thread.
    runtime.stopScriptThread();
    runtime.nativeModules().shutdownEngine();
    runtime.clearState();

    EXPECT_FALSE(pluginLoaded("counter"));
    const Strings counterLines{"counter integrate other",     "counter scriptUpdate other",
                               "counter engineSolve main",    "counter shutdownScript other",
                               "counter shutdownEngine main", "counter destroy main",
                               "counter unload main"};
    Strings seen;
    // The refused module writes lines of its own to the same log, so only those of counter are
    // compared.
    for (const std::string& line : pluginLog.lines()) {
        if (line.starts_with("counter ")) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, counterLines);
}

TEST_F(NativeModulesOfARuntime, UpdatesQueuedBeforeTheScriptsShutDownCallNoHook) {
    ASSERT_TRUE(startImporting());
    import("counter");
    ASSERT_TRUE(waitFor([&] { return recorder.has("counter 1 0 0"); }));
    // The script thread shuts the scripts down only once the update is queued behind it.
    std::promise<void> updateQueued;
    runtime.enqueueScriptThreadTask(
        [queued = updateQueued.get_future().share()](Vorel::Scripting& owner) {
            queued.wait();
            owner.nativeModules().shutdownScript();
        },
        "test.shutdown", true);
    runtime.nativeModules().scriptUpdate(1.0, 1.0 / 30.0);
    // scriptUpdate has returned by now, so its update is queued behind the blocked task.
    updateQueued.set_value();
    ASSERT_TRUE(waitFor([&] { return pluginLog.has("counter shutdownScript other"); }));
    // Goes through the script thread behind the update, so that the update has had its turn before
    // the log is checked for its absence.
    eval("0");
    EXPECT_FALSE(pluginLog.has("counter scriptUpdate other"));
    EXPECT_TRUE(pluginLog.has("counter shutdownScript other"));
}

} // namespace
