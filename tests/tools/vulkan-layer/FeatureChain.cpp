/*
 * Links feature structures held as members into one pNext chain and finds the flags for a feature
 * by name. The links and the returned pointers refer into the object itself, so they hold only
 * while it lives.
 */
#include "FeatureChain.h"

namespace TeskVulkanLayer {

// Without `standalone` the chain ends at presentWait, and the last three members exist but are not
// linked.
FeatureChain::FeatureChain(bool standalone)
    : standalone_(standalone) {
    root.pNext = &vulkan12;
    vulkan12.pNext = &vulkan13;
    vulkan13.pNext = &presentId;
    presentId.pNext = &presentWait;
    if (standalone) {
        presentWait.pNext = &timeline;
        timeline.pNext = &synchronization2;
        synchronization2.pNext = &dynamicRendering;
    }
}

std::vector<VkBool32*> FeatureChain::flags(std::string_view feature) {
    std::vector<VkBool32*> found;
    // Null marks a feature without a standalone structure. With `standalone`, "timelineSemaphore"
    // yields two pointers; "maintenance4" yields one.
    const auto add = [&](VkBool32& core, VkBool32* standaloneFlag) {
        found.push_back(&core);
        if (standalone_ && standaloneFlag)
            found.push_back(standaloneFlag);
    };
    if (feature == "timelineSemaphore")
        add(vulkan12.timelineSemaphore, &timeline.timelineSemaphore);
    else if (feature == "bufferDeviceAddress")
        add(vulkan12.bufferDeviceAddress, nullptr);
    else if (feature == "synchronization2")
        add(vulkan13.synchronization2, &synchronization2.synchronization2);
    else if (feature == "dynamicRendering")
        add(vulkan13.dynamicRendering, &dynamicRendering.dynamicRendering);
    else if (feature == "maintenance4")
        add(vulkan13.maintenance4, nullptr);
    else if (feature == "presentId")
        add(presentId.presentId, nullptr);
    else if (feature == "presentWait")
        add(presentWait.presentWait, nullptr);
    // Empty for an unknown name.
    return found;
}

} // namespace TeskVulkanLayer
