// createWindow from scripts, end to end on the test compositor: windows made
// on the preferred GPU or on the one a script's deviceSelector picks, and
// prepared windows given up when the selection fails or the script goes.
#include "compositor/tesk_compositor.h"
#include "modules/compositor/CompositorModule.h"
#include "scripting/PromiseOutcomeFixture.h"
#include "tests/compositor/wayland/CompositorFixture.h"
#include "tests/support/wayland/ChannelLog.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using ::testing::HasSubstr;

class ScriptWindowCreationTest : public TeskTest::CompositorFixture {
protected:
    ScriptWindowCreationTest() { startScripts(); }
    ~ScriptWindowCreationTest() override {
        runtime.clearState();
        tesk_set_compositor_callbacks(nullptr);
    }

    // A new runtime state with the module imported, as after a restart.
    void startScripts() {
        runtime.initializeRuntime();
        runtime.openProcessThreadTasks();
        eval(Vorel::Testing::promiseOutcomeRecorder);
        Module::Compositor(runtime, compositor_, uiRegistry_);
        runtime.context().eval("import * as C from 'Tesk/Compositor';"
                               "globalThis.C = C; globalThis.createWindow = C.createWindow;",
                               "<test>", JS_EVAL_TYPE_MODULE);
        runtime.processPendingJobsOnly();
    }
    std::string eval(const std::string& code) {
        return Vorel::Testing::evaluateHere(runtime, code);
    }
    // Runs the queues and the compositor's events until the named promise
    // settled; its outcome as the recorder describes it.
    std::string settled(const std::string& name) {
        std::string outcome = "pending";
        pumpUntil([&] {
            clockMs_ += 1000.0;
            Vorel::Testing::pumpMainSideQueues(runtime);
            runtime.processPromiseCompletions(0);
            runtime.processPendingJobsOnly();
            outcome = eval("describeOutcome('" + name + "')");
            return outcome != "pending";
        });
        return outcome;
    }
    // Runs the queues until the selector was asked (it sets `asked`).
    bool selectorAsked() {
        return pumpUntil([&] {
            Vorel::Testing::pumpMainSideQueues(runtime);
            runtime.processPromiseCompletions(0);
            runtime.processPendingJobsOnly();
            return eval("globalThis.asked === true") == "true";
        });
    }

    Vorel::Testing::LogCapture log;
    Vorel::Scripting runtime;
    // A second further at each pass of settled(), for the tests that give
    // the compositor this clock.
    double clockMs_ = 1000.0;
};

constexpr const char* overlayOptions =
    "{role: 'overlay', anchor: 'top-left', size: {x: 200, y: 100}, namespace: 'tesk-script', ";

TEST_F(ScriptWindowCreationTest, TheDefaultPathMakesTheWindowWithItsPostProcessing) {
    eval(std::string("track('made', createWindow(") + overlayOptions +
         "postFx: {enabled: true, passes: []}}));");
    ASSERT_EQ(settled("made"), "resolved:1");
    EXPECT_TRUE(compositor_.windowExists(1));
    EXPECT_TRUE(window(1).postFxEnabled);
    EXPECT_TRUE(presentColour(1, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(compositor_.pendingWindows.size(), 0u);
}

// The selector is asked while the prepared window waits in the
// compositor's table; the request describes it.
TEST_F(ScriptWindowCreationTest, ASelectorChoosingThePreferredDeviceGetsTheWindow) {
    TeskTest::ChannelLog vulkanLog("vulkan");
    eval(std::string("track('made', createWindow(") + overlayOptions +
         "title: 'Picked', deviceSelector: (request) => {"
         "  globalThis.asked = true; globalThis.seen = request;"
         "  return request.preferredDeviceId; }}));");
    ASSERT_EQ(settled("made"), "resolved:1");
    EXPECT_EQ(eval("[seen.window.runtime, seen.window.title, seen.window.role, "
                   "seen.window.logicalWidth, seen.window.logicalHeight, seen.window.fullscreen, "
                   "seen.window.transparent, seen.window.display].join(',')"),
              "tesk,Picked,overlay,200,100,false,true,");
    EXPECT_EQ(eval("seen.devices.length > 0 && seen.devices.some((d) => d.suitable)"), "true");
    EXPECT_EQ(eval("typeof seen.devices[0].memory.heaps[0].size"), "bigint");
    // Lavapipe's own features and limits, under the Vulkan names.
    EXPECT_EQ(
        eval("const d = seen.devices[0]; [Object.keys(d.features.core).length, "
             "Object.keys(d.limits).length, typeof d.limits.nonCoherentAtomSize, "
             "d.limits.maxImageDimension2D >= 4096, d.features.vulkan11.shaderDrawParameters, "
             "typeof d.features.presentation.presentWait].join()"),
        "55,106,bigint,true,true,boolean");
    EXPECT_THAT(vulkanLog.text(), HasSubstr("selected policy=javascript"));
    EXPECT_EQ(compositor_.pendingWindows.size(), 0u);
    EXPECT_TRUE(presentColour(1, 0.0f, 0.0f, 1.0f));
}

struct FailedSelection {
    const char* selector;
    const char* rejection;
};

// Every way the selection fails gives the prepared window up on the main
// thread: its surface goes and its id stays used.
TEST_F(ScriptWindowCreationTest, AFailedSelectionGivesThePreparedWindowUp) {
    const FailedSelection cases[] = {
        {"() => { asked = true; return ''; }",
         "rejected:deviceSelector returned an unknown device candidate id"},
        {"() => { asked = true; return 'no-such-gpu'; }",
         "rejected:deviceSelector returned an unknown device candidate id"},
        {"() => { asked = true; throw new Error('boom'); }",
         "rejected:deviceSelector rejected: Error: boom"},
        {"(asked = true, 5)", "rejected:deviceSelector must be a function"},
    };
    for (const FailedSelection& failed : cases) {
        SCOPED_TRACE(failed.selector);
        eval(std::string("globalThis.asked = false; track('made', createWindow(") + overlayOptions +
             "deviceSelector: " + failed.selector + "}));");
        EXPECT_EQ(settled("made"), failed.rejection);
        EXPECT_EQ(compositor_.pendingWindows.size(), 0u);
        EXPECT_TRUE(compositor_.listWindows().empty());
        EXPECT_TRUE(compositorShows("gone namespace=tesk-script"));
    }
    // Each preparation used an id.
    eval(std::string("track('made', createWindow(") + overlayOptions + "}));");
    EXPECT_EQ(settled("made"), "resolved:5");
}

// A script restart while its selector still thinks: the selection is
// cancelled and the prepared window goes on the main thread.
TEST_F(ScriptWindowCreationTest, ARestartDuringTheSelectionGivesThePreparedWindowUp) {
    eval(std::string("track('made', createWindow(") + overlayOptions +
         "deviceSelector: () => { asked = true; return new Promise(() => {}); }}));");
    ASSERT_TRUE(selectorAsked());
    EXPECT_EQ(compositor_.pendingWindows.size(), 1u);
    runtime.clearState();
    EXPECT_EQ(compositor_.pendingWindows.size(), 0u);
    EXPECT_TRUE(compositorShows("gone namespace=tesk-script"));
    startScripts();
    eval(std::string("track('made', createWindow(") + overlayOptions + "}));");
    EXPECT_EQ(settled("made"), "resolved:2");
}

struct ScriptedWindow {
    const char* options;
    int width;
    int height;
};

// Options a script can get wrong still give a window on the 1280 x 720
// output: the compositor leaves a toplevel's size to the client, texts too
// long for one message are cut, and huge sizes are cut to the output.
TEST_F(ScriptWindowCreationTest, WindowsWithoutASizeOrWithHugeOptionsAppear) {
    const ScriptedWindow cases[] = {
        {"{role: 'window', title: 't', appId: 'tesk-script'}", 800, 600},
        {"{role: 'window', title: 't', appId: 'tesk-script', size: {x: 500}}", 500, 600},
        {"{role: 'window', title: 't', appId: 'tesk-script', state: {maximized: true}}", 800, 600},
        {"{role: 'window', title: 'x'.repeat(5000), appId: 'tesk-script'}", 800, 600},
        {"{role: 'window', title: 't', appId: 'tesk-script', size: {x: 1e9, y: 1e5}}", 1280, 720},
        {"{role: 'bar', edge: 'left', thickness: 100000, namespace: 'tesk-script'}", 1280, 720},
        {"{role: 'bar', edge: 'top', namespace: 'x'.repeat(5000)}", 1280, 24},
    };
    for (const ScriptedWindow& c : cases) {
        SCOPED_TRACE(c.options);
        eval(std::string("track('made', createWindow(") + c.options + "));");
        const std::string outcome = settled("made");
        ASSERT_EQ(outcome.rfind("resolved:", 0), 0u) << outcome;
        const uint32_t id = static_cast<uint32_t>(std::stoul(outcome.substr(9)));
        EXPECT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(window(id).width, c.width);
        EXPECT_EQ(window(id).height, c.height);
        EXPECT_TRUE(tesk_destroy_window(id));
    }
}

// A compositor cleaned up while the script chooses drops the prepared
// window; the late answer finds none and is refused.
TEST_F(ScriptWindowCreationTest, ACleanupDuringTheSelectionLeavesNothingToFinish) {
    eval(std::string("track('made', createWindow(") + overlayOptions +
         "deviceSelector: (request) => { asked = true;"
         "  return new Promise((resolve) => { globalThis.answer = () => "
         "resolve(request.preferredDeviceId); }); }}));");
    ASSERT_TRUE(selectorAsked());
    EXPECT_TRUE(tesk_cleanup_compositor());
    EXPECT_EQ(compositor_.pendingWindows.size(), 0u);
    eval("answer()");
    EXPECT_EQ(settled("made"), "rejected:Invalid pending Tesk window creation");
    EXPECT_TRUE(compositor_.listWindows().empty());
}

// A lock window's createWindow settles with its first frame: one that
// never shows rejects with the reason and goes, the session stays locked,
// and the script can try again on the same output.
TEST_F(ScriptWindowCreationTest, ALockWindowThatNeverShowsRejectsAndTheScriptCanTryAgain) {
    compositor_.steadyClock = [this] { return clockMs_; };
    layer_.setFaults("fail=vkCreateSwapchainKHR@1+:VK_ERROR_INITIALIZATION_FAILED");
    eval("track('lock', createWindow({role: 'lock'}));");
    EXPECT_EQ(settled("lock"), "rejected:Lock window could not show its first frame: retryable "
                               "failure at swapchain: failed to create the swapchain");
    EXPECT_TRUE(compositor_.listWindows().empty());
    EXPECT_EQ(control().run("lock").text("state"), "locked");

    layer_.setFaults({});
    eval("track('again', createWindow({role: 'lock'}));");
    EXPECT_EQ(settled("again"), "resolved:2");
    EXPECT_TRUE(compositorShows("lock-surfaces 1"));
    EXPECT_EQ(control().run("lock").text("state"), "locked");
}

// The window functions on a bar the compositor shows: what the record
// says, what only a toplevel takes, and post-processing kept with the window.
TEST_F(ScriptWindowCreationTest, ABarAnswersTheWindowFunctions) {
    eval("track('made', createWindow({role: 'bar', edge: 'top', thickness: 30}));");
    ASSERT_EQ(settled("made"), "resolved:1");
    const std::pair<const char*, const char*> calls[] = {
        {"C.getWindowInfo(1).then((info) => [info.role, info.edge, 'anchor' in info, "
         "info.width > 0, info.height].join())",
         "resolved:bar,top,false,true,30"},
        {"C.listWindows().then((ids) => ids.join())", "resolved:1"},
        {"C.setTitle(1, 'bar')", "resolved:false"},
        {"C.setClearColour(1, 0, 1, 0, 1)", "resolved:true"},
        {"C.getScaleStatus(1).then((text) => text.split('\\n')[0])", "resolved:Scale Status:"},
        {"C.setPostFx(1, {passes: [{id: 'tone', params: {gain: {value: 1}}}]})", "resolved:true"},
        {"C.setPostFxParam(1, 'tone', 'bias', {type: 'int', value: 2.9})", "resolved:true"},
        {"C.setPostFxEnabled(1, false)", "resolved:true"},
        {"C.setPostFxPassEnabled(1, 'tone', false)", "resolved:true"},
    };
    int index = 0;
    const auto expectSettled = [&](const char* call, const char* expected) {
        const std::string name = "call" + std::to_string(index++);
        eval("track('" + name + "', " + call + ");");
        EXPECT_EQ(settled(name), expected) << call;
    };
    for (const auto& [call, expected] : calls) {
        expectSettled(call, expected);
    }
    const Vorel::Window& bar = window(1);
    EXPECT_FALSE(bar.postFxEnabled);
    ASSERT_EQ(bar.postFxPasses.size(), 1u);
    EXPECT_FALSE(bar.postFxPasses[0].enabled);
    EXPECT_EQ(bar.postFxPasses[0].params.at("bias"), Vorel::PostFxParamValue(int32_t{2}));
    expectSettled("C.destroyWindow(1)", "resolved:true");
    expectSettled("C.destroyWindow(1)", "rejected:Window does not exist");
}

} // namespace
