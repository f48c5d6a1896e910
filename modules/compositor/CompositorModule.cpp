/*
 * Assembles the script module for the compositor's windows. Hooks and event callbacks are
 * installed on the runtime first; then helpers collect their functions in an ExportTable, and a
 * last loop moves them into the module by a fixed list of names. The order of the exports
 * therefore does not depend on which helper supplied a function or when.
 */
#include "modules/compositor/CompositorModule.h"

#include "compositor/Compositor.h"
#include "modules/compositor/DataTransferFunctions.h"
#include "modules/compositor/DeviceSelectorBridge.h"
#include "modules/compositor/DisplayFunctions.h"
#include "modules/compositor/ExportTable.h"
#include "modules/compositor/PostFxFunctions.h"
#include "modules/compositor/ScriptWindowCreation.h"
#include "modules/compositor/TextInputFunctions.h"
#include "modules/compositor/WindowEvents.h"
#include "modules/compositor/WindowFunctions.h"
#include "modules/compositor/WindowInformation.h"
#include "scripting/Scripting.h"

#include <optional>

namespace Module {

namespace {

// The module's export order.
constexpr const char* exportOrder[] = {
    "createWindow",
    "sessionLockState",
    "unlockSession",
    "destroyWindow",
    "setTitle",
    "setAppId",
    "setMaximized",
    "setMaximised",
    "setFullscreen",
    "minimize",
    "minimise",
    "startMove",
    "startResize",
    "setWindowRenderingEnabled",
    "setClearColor",
    "setClearColour",
    "getWindowInfo",
    "getScaleStatus",
    "setUiScaling",
    "resizeWindow",
    "listWindows",
    "focusWindow",
    "setOutputPosition",
    "setInputDeviceOutput",
    "listInputDevices",
    "listDisplays",
    "cleanup",
    "setCursor",
    "setTextInput",
    "setKeyboardInteractivity",
    "setPointerEvents",
    "elevateWindow",
    "lowerWindow",
    "setClipboardText",
    "getClipboardText",
    "startDrag",
    "cancelDrag",
    "setDropTarget",
    "setPostFx",
    "setPostFxEnabled",
    "setPostFxPassEnabled",
    "setPostFxParam",
    "patchPostFxParams",
};

void addWindowCreation(ExportTable& table, Vorel::Scripting& runtime) {
    // The closure outlives this call, so it holds a pointer to the runtime rather than anything
    // local to this function.
    Vorel::Scripting* r = &runtime;
    table.add("createWindow",
              [r](qjs::Value options) { return createScriptWindow(*r, options.get()); });
}

} // namespace

void Compositor(Vorel::Scripting& runtime, Tesk::Compositor& compositor, Vorel::UiRegistry&) {
    installWindowResizedHook(runtime, compositor);
    qjs::Module& module = runtime.context().addModule("Tesk/Compositor");
    // A script that imports the windows will open one: the drivers load while
    // it starts, and a script that never imports them never loads them.
    module.onImport([&compositor] { compositor.prepareVulkanInstance(); });
    // No window creation may keep waiting for scripts that are gone.
    runtime.addClearStateHook([&runtime] { Vorel::cancelVulkanDeviceSelectors(runtime); });
    registerWindowEvents(runtime);
    registerTextInputEvents(runtime);
    registerDragEvents(runtime);
    // Holds the functions by name until the loop below takes them out, so every helper has to run
    // before that loop.
    ExportTable table(runtime.contextHandle());
    addWindowCreation(table, runtime);
    addWindowFunctions(table, runtime, compositor);
    addWindowInformation(table, runtime);
    addDisplayFunctions(table, runtime);
    addTextInputFunctions(table, runtime);
    addDataTransferFunctions(table, runtime);
    addPostFxFunctions(table, runtime, compositor);
    for (const char* name : exportOrder) {
        // A name that no helper added gives an empty optional and is passed over. The reverse also
        // holds: a function added to the table under a name that exportOrder lacks is never
        // exported, so a new function needs both its add call and an entry in the list.
        if (std::optional<qjs::Value> function = table.take(name)) {
            module.add(name, std::move(*function));
        }
    }
}

} // namespace Module
