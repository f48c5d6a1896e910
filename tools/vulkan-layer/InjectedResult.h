#pragma once

#include <vulkan/vulkan_core.h>

#include <optional>

namespace TeskVulkanLayer {

// Status codes that describe a call that did its work (VK_SUCCESS,
// VK_SUBOPTIMAL_KHR, VK_INCOMPLETE): injected after the real call, and only
// when that call succeeded.
bool injectedAfterCall(VkResult injected);

// What a call that went down answers when `injected` was chosen for it.
VkResult mergeInjected(VkResult real, VkResult injected);

// Runs one intercepted call with the result chosen for it (if any): errors,
// VK_TIMEOUT and VK_NOT_READY replace the call (`skipped` clears its
// outputs); the status codes above are applied after it.
template <class CallDown, class Skipped>
VkResult callWithInjected(std::optional<VkResult> injected, CallDown callDown, Skipped skipped) {
    if (!injected)
        return callDown();
    if (!injectedAfterCall(*injected)) {
        skipped();
        return *injected;
    }
    return mergeInjected(callDown(), *injected);
}

} // namespace TeskVulkanLayer
