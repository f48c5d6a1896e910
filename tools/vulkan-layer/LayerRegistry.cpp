#include "tools/vulkan-layer/LayerRegistry.h"

namespace TeskVulkanLayer {

LayerRegistry& LayerRegistry::get() {
    // Never destroyed: the loader may still call in while the process exits.
    static auto* registry = new LayerRegistry;
    return *registry;
}

} // namespace TeskVulkanLayer
