#include "modules/compositor/CompositorModule.h"

#include "modules/compositor/DeviceSelectorBridge.h"
#include "scripting/Scripting.h"

namespace Module {

// No window can be created yet: the module exports nothing and installs no
// compositor callback.
void Compositor(Vorel::Scripting& runtime, Tesk::Compositor&, Vorel::UiRegistry&) {
    runtime.context().addModule("Tesk/Compositor");
    // No window creation may keep waiting for scripts that are gone.
    runtime.addClearStateHook([&runtime] { Vorel::cancelVulkanDeviceSelectors(runtime); });
}

} // namespace Module
