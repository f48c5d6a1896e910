#pragma once

#include <vulkan/vulkan_core.h>

#include <span>
#include <string_view>
#include <vector>

namespace TeskVulkanLayer {

// Which of VK_KHR_present_id and VK_KHR_present_wait this layer provides for
// one physical device: those the driver (and the layers below) lack.
struct EmulatedExtensions {
    bool presentId = false;
    bool presentWait = false;

    static EmulatedExtensions missingFrom(std::span<const VkExtensionProperties> below);

    bool provides(std::string_view extensionName) const;
    // What the extension list gains.
    std::vector<VkExtensionProperties> properties() const;
    // The feature structures the layers below must not see.
    std::vector<VkStructureType> featureTypes() const;
    // Reports the provided features as supported in a features2 chain.
    void reportFeatures(void* chain) const;
};

} // namespace TeskVulkanLayer
