#pragma once

#include <vulkan/vulkan_core.h>

namespace Vorel {

// A buffer with memory of its own; host-visible ones stay mapped.
struct ParticleBuffer {
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Null unless host-visible.
    void* mapped = nullptr;
    VkDeviceSize size = 0;

    // From the first memory type with all of `properties`; none fails. On
    // failure nothing is left.
    bool create(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                VkBufferUsageFlags usage, VkMemoryPropertyFlags properties);
    // Unmaps, destroys and frees what exists and clears the record; nothing
    // without a device.
    void destroy(VkDevice device);
};

} // namespace Vorel
