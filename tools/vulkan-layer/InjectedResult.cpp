/*
 * Combines the result of a real Vulkan call with a status code injected for it.
 */
#include "tools/vulkan-layer/InjectedResult.h"

namespace TeskVulkanLayer {

bool injectedAfterCall(VkResult injected) {
    return injected == VK_SUCCESS || injected == VK_SUBOPTIMAL_KHR || injected == VK_INCOMPLETE;
}

VkResult mergeInjected(VkResult real, VkResult injected) {
    // A real failure wins: VK_ERROR_DEVICE_LOST with VK_SUBOPTIMAL_KHR injected stays
    // VK_ERROR_DEVICE_LOST.
    if (injectedAfterCall(injected))
        return real == VK_SUCCESS ? injected : real;
    return injected;
}

} // namespace TeskVulkanLayer
