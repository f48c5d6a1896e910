#pragma once

#include <vulkan/vk_layer.h>

namespace TeskVulkanLayer {

// The loader's link to the next layer in a create-info chain: `Link` is
// VkLayerInstanceCreateInfo or VkLayerDeviceCreateInfo, `type` its sType.
template <class Link>
Link* findLayerLink(const void* chain, VkStructureType type) {
    for (auto* node = static_cast<const VkBaseInStructure*>(chain); node; node = node->pNext) {
        auto* link = reinterpret_cast<Link*>(const_cast<VkBaseInStructure*>(node));
        if (node->sType == type && link->function == VK_LAYER_LINK_INFO)
            return link;
    }
    return nullptr;
}

} // namespace TeskVulkanLayer
