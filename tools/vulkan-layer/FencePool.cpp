/*
 * Keeps released fences in a list and hands one out again once the device reports it signalled.
 * acquire tries that list first and creates a fence when it yields none; release puts a fence
 * back, and destroyAll empties the list at the end. A mutex guards the list.
 */
#include "tools/vulkan-layer/FencePool.h"

namespace TeskVulkanLayer {

FencePool::FencePool(VkDevice device, const DeviceDispatch& next)
    : device_(device)
    , next_(next) {}

VkResult FencePool::acquire(VkFence& fence) {
    if (reuseSignalled(fence) == VK_SUCCESS)
        return VK_SUCCESS;
    const VkFenceCreateInfo info{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO, nullptr, 0};
    return next_.createFence(device_, &info, nullptr, &fence);
}

VkResult FencePool::reuseSignalled(VkFence& fence) {
    std::lock_guard lock(mutex_);
    for (auto it = released_.begin(); it != released_.end(); ++it) {
        if (next_.getFenceStatus(device_, *it) != VK_SUCCESS)
            continue;
        fence = *it;
        // It leaves the list before the reset, so a fence destroyed after a failed reset cannot be
        // handed out again.
        released_.erase(it);
        const VkResult reset = next_.resetFences(device_, 1, &fence);
        if (reset != VK_SUCCESS)
            next_.destroyFence(device_, fence, nullptr);
        return reset;
    }
    return VK_NOT_READY;
}

void FencePool::release(VkFence fence) {
    std::lock_guard lock(mutex_);
    released_.push_back(fence);
}

void FencePool::discard(VkFence fence) {
    next_.destroyFence(device_, fence, nullptr);
}

void FencePool::destroyAll(uint64_t timeoutNs) {
    std::lock_guard lock(mutex_);
    // vkWaitForFences requires a count above 0.
    if (!released_.empty())
        next_.waitForFences(device_, static_cast<uint32_t>(released_.size()), released_.data(),
                            VK_TRUE, timeoutNs);
    for (VkFence fence : released_)
        next_.destroyFence(device_, fence, nullptr);
    released_.clear();
}

} // namespace TeskVulkanLayer
