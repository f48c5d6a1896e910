#pragma once

#include <vulkan/vulkan_core.h>

namespace TeskVulkanLayer {

// Fetches one entry point through the next layer's get-proc-addr: the core
// name, else the extension alias (an older instance or device may offer only
// that). Stays null when neither is offered.
template <class GetProcAddr, class Handle, class Function>
void loadEntryPoint(GetProcAddr next, Handle handle, Function& function, const char* core,
                    const char* alias = nullptr) {
    PFN_vkVoidFunction found = next(handle, core);
    if (!found && alias)
        found = next(handle, alias);
    function = reinterpret_cast<Function>(found);
}

} // namespace TeskVulkanLayer
