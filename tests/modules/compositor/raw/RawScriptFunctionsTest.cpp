// The functions of "Tesk/Compositor" that only raw windows answer, and the
// raw events, on the compositor's fake raw session.
#include "RawWindowFixture.h"
#include "modules/compositor/CompositorModule.h"
#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// Builds its own script runtime on top of the compositor and UI registry of the raw window
// fixture, so that scripts and C++ calls such as createRawWindow() act on the same session.
class RawScriptFunctionsTest : public TeskTest::RawWindowFixture {
protected:
    // The order matters: the runtime must be up before code is evaluated, the recorder gives
    // settle() its track() and describeOutcome(), and the compositor module has to be registered
    // before the import names it.
    RawScriptFunctionsTest() {
        runtime.initializeRuntime();
        runtime.openProcessThreadTasks();
        runtime.eventsModule();
        eval(Vorel::Testing::promiseOutcomeRecorder);
        Module::Compositor(runtime, compositor_, uiRegistry_);
        // Import statements are allowed only in module code, so this is evaluated as a module and
        // hands C and Event to later plain scripts through globals.
        runtime.context().eval("import * as C from 'Tesk/Compositor';"
                               "import * as Event from 'Vorel/Event';"
                               "globalThis.C = C; globalThis.Event = Event;",
                               "<test>", JS_EVAL_TYPE_MODULE);
        // Runs the jobs still waiting after the import, so that the globals are set before a test
        // uses them.
        runtime.processPendingJobsOnly();
    }
    // The runtime is a member of this class and is destroyed before the base fixture. The
    // callbacks are therefore taken away here, so that a report made while the base is torn down
    // cannot reach a runtime that is gone.
    ~RawScriptFunctionsTest() override {
        runtime.clearState();
        tesk_set_compositor_callbacks(nullptr);
    }

    std::string eval(const std::string& code) {
        return Vorel::Testing::evaluateHere(runtime, code);
    }

    // Runs the call's work and reactions; how its promise settled.
    std::string settle(const std::string& call) {
        eval("track('call', " + call + ");");
        uint64_t handled = 0;
        // A round runs the main-side work, hands the results to their promises and then runs the
        // reactions. A reaction can start another call, as a then() chain may, so the rounds go on
        // until one handles nothing.
        do {
            handled = Vorel::Testing::pumpMainSideQueues(runtime);
            handled += runtime.processPromiseCompletions(0);
            runtime.processPendingJobsOnly();
        } while (handled > 0);
        return eval("describeOutcome('call')");
    }

    // Declared before the runtime, so it is built first and destroyed after it.
    Vorel::Testing::LogCapture log;
    Vorel::Scripting runtime;
};

TEST_F(RawScriptFunctionsTest, RawWindowsAnswerTheRawFunctions) {
    // With no raw window yet, the input devices cannot be listed, but the displays can when the
    // backend is named. The three "in" tests show that the optional fields are left out
    // altogether, not set to undefined.
    const std::pair<const char*, const char*> before[] = {
        {"C.listInputDevices()", "rejected:Raw input session is unavailable"},
        {"C.listDisplays({backend: 'drm'}).then((d) => d.map((x) => x.display + ' ' + x.name + "
         "' ' + x.width + 'x' + x.height + ' ' + x.refresh_rate + ' ' + ('make' in x) + ' ' + "
         "('scale_factor' in x) + ' ' + ('logical_x' in x)).join(', '))",
         "resolved:card0-FAKE-1 FAKE-1 320x240 60000 false false false, "
         "card0-FAKE-2 FAKE-2 320x240 60000 false false false, "
         "card0-BROKEN BROKEN 320x240 60000 false false false"},
    };
    for (const auto& [call, expected] : before) {
        EXPECT_EQ(settle(call), expected) << call;
    }
    // The rows below use id 1, so the test stops here if the window gets another id or none.
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // setOutputPosition has to come before getWindowInfo, which must show the new place: 640 in x,
    // outputLogicalX and onscreenX, and -20 in onscreenY. A raw window can be focused but not
    // resized by a script, and a title is refused with false, not with a rejection.
    const std::pair<const char*, const char*> during[] = {
        {"C.listInputDevices().then((d) => d.map((x) => "
         "[x.deviceId, x.name, x.display, x.capabilities].join('/')).join(', '))",
         "resolved:event0/Fake Keyboard//1, event1/Fake Touchpad/card0-FAKE-2/6"},
        {"C.setInputDeviceOutput('event1', '')", "resolved:true"},
        {"C.setInputDeviceOutput('event0', 'card0-FAKE-1')",
         "rejected:Unknown raw input device or output"},
        {"C.setOutputPosition(1, {x: 640, y: -20})", "resolved:true"},
        {"C.getWindowInfo(1).then((i) => [i.role, i.x, i.outputLogicalX, i.onscreenX, "
         "i.onscreenY, 'edge' in i, 'anchor' in i].join())",
         "resolved:raw,640,640,640,-20,false,false"},
        {"C.getScaleStatus(1)", "resolved:raw: one logical unit per output pixel"},
        {"C.resizeWindow(1, 100, 100)", "rejected:Failed to resize window"},
        {"C.focusWindow(1)", "resolved:true"},
        {"C.setTitle(1, 'raw')", "resolved:false"},
        {"C.sessionLockState()", "resolved:unlocked"},
    };
    for (const auto& [call, expected] : during) {
        EXPECT_EQ(settle(call), expected) << call;
    }
}

// Focus moving between raw outputs reaches scripts with the unsigned id
// and the focus flag, in the order the session moved it.
TEST_F(RawScriptFunctionsTest, RawFocusChangesBecomeEvents) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_EQ(createRawWindow("FAKE-2"), 2u);
    // The first window took the focus when it came: heard by no one.
    runtime.processScriptThreadTasks(0);
    // Subscribed after the earlier events were run off, so the list starts with the focus change
    // made below.
    eval("globalThis.heard = [];"
         "Event.on('windowFocusChanged', (e) => heard.push(JSON.stringify(e)));");
    // settle() does not run the script thread's tasks, so the focus events are still waiting when
    // it returns and need the separate call that follows.
    EXPECT_EQ(settle("C.focusWindow(2)"), "resolved:true");
    runtime.processScriptThreadTasks(0);
    // One focus call gives two events, and window 1 must lose the focus before window 2 gains it.
    EXPECT_EQ(eval("heard.join(' ')"), R"({"id":1,"focused":false} {"id":2,"focused":true})");
}

// A display unplugged under a window and plugged back: its output state
// and the displays reach scripts in the order the session reported them.
TEST_F(RawScriptFunctionsTest, UnpluggedDisplaysSuspendTheirWindowsForScripts) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_EQ(createRawWindow("FAKE-2"), 2u);
    // Creating the windows has already moved the focus, so those events are run off before any
    // listener exists and cannot mix with the ones under test.
    runtime.processScriptThreadTasks(0);
    // All three events go into one list with their names in front, which makes the order between
    // different kinds of event visible.
    eval("globalThis.heard = [];"
         "['windowFocusChanged', 'windowOutputStateChanged', 'displaysChanged'].forEach((name) => "
         "  Event.on(name, (e) => heard.push(name + JSON.stringify(e))));");
    // The display is unplugged and plugged back before any event is delivered, so scripts must
    // still hear of both changes and not just the final state.
    ASSERT_TRUE(session().unplug("FAKE-1"));
    session().replug("FAKE-1");
    runtime.processScriptThreadTasks(0);
    // The focus moves to window 2 before window 1 is reported as suspended, and displaysChanged
    // follows each change of state. Nothing about focus comes after the replug: window 1 is active
    // again, but the focus stays with window 2.
    EXPECT_EQ(
        eval("heard.join(' ')"),
        R"(windowFocusChanged{"id":1,"focused":false} windowFocusChanged{"id":2,"focused":true} )"
        R"(windowOutputStateChanged{"id":1,"state":"suspended"} displaysChanged{} )"
        R"(windowOutputStateChanged{"id":1,"state":"active"} displaysChanged{})");
}

} // namespace
