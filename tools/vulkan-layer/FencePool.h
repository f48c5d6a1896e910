#pragma once

#include "tools/vulkan-layer/DeviceDispatch.h"

#include <mutex>
#include <vector>

namespace TeskVulkanLayer {

// The layer's own fences for one device, reused. A fence given back may
// still be pending; it is reset only once it has signalled, and only by the
// pool, which no other thread waits through.
class FencePool {
public:
    FencePool(VkDevice device, const DeviceDispatch& next);

    // An unsignalled fence.
    VkResult acquire(VkFence& fence);
    // Hands a fence back; it may still be pending.
    void release(VkFence fence);
    // Destroys a fence that was never submitted.
    void discard(VkFence fence);
    // Waits (up to the time-out) for the fences given back, then destroys
    // them all.
    void destroyAll(uint64_t timeoutNs);

private:
    VkResult reuseSignalled(VkFence& fence);

    VkDevice device_;
    const DeviceDispatch& next_;
    std::mutex mutex_;
    std::vector<VkFence> released_;
};

} // namespace TeskVulkanLayer
