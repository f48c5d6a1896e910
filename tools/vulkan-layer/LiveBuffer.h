#pragma once

#include <stdint.h>

// A buffer that exists, as teskVulkanLayerLiveBuffers reports it (README.md):
// what it was created with and the memory type of what it is bound to.
struct TeskVulkanLayerLiveBuffer {
    uint64_t size;
    // VkBufferUsageFlags.
    uint32_t usage;
    // UINT32_MAX until vkBindBufferMemory bound it.
    uint32_t memoryTypeIndex;
};
