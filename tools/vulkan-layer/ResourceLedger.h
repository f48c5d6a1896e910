#pragma once

#include "tools/vulkan-layer/LiveBuffer.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace TeskVulkanLayer {

// The memory allocations and buffers that exist, over every device of the
// process: tests read which buffers an operation made, and benchmarks how
// much device memory a window holds. Thread-safe.
class ResourceLedger {
public:
    void allocated(VkDevice device, VkDeviceMemory memory, VkDeviceSize size,
                   std::uint32_t typeIndex);
    void freed(VkDeviceMemory memory);
    void created(VkDevice device, VkBuffer buffer, VkDeviceSize size, VkBufferUsageFlags usage);
    void bound(VkBuffer buffer, VkDeviceMemory memory);
    void destroyed(VkBuffer buffer);
    // What a destroyed device still held.
    void forget(VkDevice device);

    std::uint64_t liveMemoryBytes() const;
    std::vector<TeskVulkanLayerLiveBuffer> liveBuffers() const;

private:
    struct Allocation {
        VkDevice device;
        VkDeviceSize size;
        std::uint32_t typeIndex;
    };
    struct Buffer {
        VkDevice device;
        TeskVulkanLayerLiveBuffer record;
    };

    mutable std::mutex mutex_;
    std::unordered_map<VkDeviceMemory, Allocation> allocations_;
    std::unordered_map<VkBuffer, Buffer> buffers_;
};

} // namespace TeskVulkanLayer
