/*
 * Registers the Tesk/Compositor module in a script runtime and checks its export list and the ways
 * createWindow fails. Bad options throw at the call and are read with try and catch; an
 * unavailable compositor rejects the promise, which is read with track, runUntilIdle and outcome.
 * The compositor member is handed to the module but not installed as a service, and the rejection
 * test depends on that.
 */
#include "modules/compositor/CompositorModule.h"

#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "modules/ModuleExports.h"
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

namespace {

class CompositorModuleTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    CompositorModuleTest() {
        Module::Compositor(runtime, compositor, registry);
        // An import is visible only inside its own module, so the function is copied to a global
        // for the scripts that the tests evaluate later.
        runtime.context().eval("import { createWindow } from 'Tesk/Compositor';"
                               "globalThis.createWindow = createWindow;",
                               "<test>", JS_EVAL_TYPE_MODULE);
        runtime.processPendingJobsOnly();
    }
    // The destructor body runs before the members and the base class go, so the callbacks are
    // cleared while the runtime and compositor still exist.
    ~CompositorModuleTest() override { tesk_set_compositor_callbacks(nullptr); }

    // Has to stand before the compositor, which is built from it and is destroyed first.
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    Vorel::UiRegistry registry;
};

// The sorted list is compared as a whole, so adding, removing or renaming an export means changing
// it here too.
TEST_F(CompositorModuleTest, RegistersAnImportableModule) {
    // All 43, the three pairs of British and American names among them.
    EXPECT_EQ(Vorel::Testing::exportedNames(runtime, "Tesk/Compositor"),
              "cancelDrag,cleanup,createWindow,destroyWindow,elevateWindow,focusWindow,"
              "getClipboardText,getScaleStatus,getWindowInfo,listDisplays,listInputDevices,"
              "listWindows,lowerWindow,minimise,minimize,patchPostFxParams,resizeWindow,"
              "sessionLockState,setAppId,setClearColor,setClearColour,setClipboardText,setCursor,"
              "setDropTarget,setFullscreen,setInputDeviceOutput,setKeyboardInteractivity,"
              "setMaximised,setMaximized,setOutputPosition,setPointerEvents,setPostFx,"
              "setPostFxEnabled,setPostFxParam,setPostFxPassEnabled,setTextInput,setTitle,"
              "setUiScaling,setWindowRenderingEnabled,startDrag,startMove,startResize,"
              "unlockSession");
}

TEST_F(CompositorModuleTest, CreateWindowWantsItsOptionsAtOnce) {
    EXPECT_EQ(eval("try { createWindow(); 'created' } catch (e) { e.name + ': ' + e.message }"),
              "TypeError: Expected at least 1 arguments but received 0");
    EXPECT_EQ(eval("try { createWindow({role: 'bar'}); 'created' } catch (e) { e.message }"),
              "createWindow(role='bar'): missing required 'edge' field");
}

// A postFx getter's exception is createWindow's, thrown at once; nothing of
// it is left for the code that runs next.
TEST_F(CompositorModuleTest, CreateWindowThrowsWhatItsPostProcessingThrows) {
    EXPECT_EQ(eval("let caught = 'created';"
                   "try { createWindow({role: 'bar', edge: 'top', "
                   "  postFx: {passes: [{get id() { throw new Error('id'); }}]}}); }"
                   "catch (e) { caught = e.message; }"
                   "[caught, JSON.stringify({after: 1})].join(' ')"),
              "id {\"after\":1}");
    // new Array with a number sets a length and creates no elements. The length, 2 ** 31 - 1 =
    // 2147483647, is what the error reports against the limit of 511.
    EXPECT_EQ(eval("try { createWindow({role: 'bar', edge: 'top', "
                   "  postFx: {passes: new Array(2 ** 31 - 1)}}); 'created' }"
                   "catch (e) { e.name + ': ' + e.message }"),
              "RangeError: postFx: at most 511 passes can run, not 2147483647");
}

// Without the compositor in the services record nothing is prepared: both
// paths reject with the reason, and no selector is asked.
TEST_F(CompositorModuleTest, WithoutACompositorCreationIsRejectedWithTheReason) {
    // Only the selector sets asked to true, so a false at the end shows that it was never called.
    // The first window has no selector and takes the other path.
    eval("globalThis.asked = false;"
         "track('native', createWindow({role: 'background'}));"
         "track('chosen', createWindow({role: 'background', "
         "deviceSelector: () => { asked = true; return 'x'; }}));");
    runUntilIdle();
    EXPECT_EQ(outcome("native"), "rejected:Tesk compositor is unavailable");
    EXPECT_EQ(outcome("chosen"), "rejected:Tesk compositor is unavailable");
    EXPECT_EQ(eval("asked"), "false");
}

} // namespace
