#include "modules/compositor/CompositorModule.h"

#include "modules/compositor/DeviceSelectorBridge.h"
#include "modules/compositor/ScriptWindowCreation.h"
#include "scripting/Scripting.h"

namespace Module {

void Compositor(Vorel::Scripting& runtime, Tesk::Compositor&, Vorel::UiRegistry&) {
    qjs::Module& module = runtime.context().addModule("Tesk/Compositor");
    // No window creation may keep waiting for scripts that are gone.
    runtime.addClearStateHook([&runtime] { Vorel::cancelVulkanDeviceSelectors(runtime); });
    module.add("createWindow",
               qjs::newRawFunction(runtime.contextHandle(), "createWindow", 1,
                                   [&runtime](JSContext* ctx, JSValueConst, int argc,
                                              JSValueConst* argv) {
                                       qjs::requireArguments(ctx, argc, 1);
                                       return createScriptWindow(runtime, argv[0]).release();
                                   }));
}

} // namespace Module
