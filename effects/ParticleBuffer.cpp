/*
 * Creates a Vulkan buffer together with its memory, maps it when the host can see it, and releases
 * all three as one. Copies of the struct share the same handles, so only one of them may be
 * destroyed.
 */
#include "effects/ParticleBuffer.h"

#include "renderer/DeviceMemory.h"

namespace Vorel {

bool ParticleBuffer::create(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                            VkBufferUsageFlags usage, VkMemoryPropertyFlags properties) {
    // The steps' texts are not reported: the backend's caller reports the failure.
    constexpr DeviceMemory::BufferFailures failures{"buffer", "memory type", "allocation",
                                                    "binding"};
    // A truthy result means failure, so the size is recorded only for a buffer that exists.
    if (DeviceMemory::createBuffer(device, physicalDevice, bytes, usage, properties, failures,
                                   buffer, memory))
        return false;
    size = bytes;
    if ((properties & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) &&
        vkMapMemory(device, memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
        // Nothing was mapped, and a null pointer keeps destroy from unmapping.
        mapped = nullptr;
        destroy(device);
        return false;
    }
    return true;
}

void ParticleBuffer::destroy(VkDevice device) {
    if (!device)
        return;
    if (mapped)
        vkUnmapMemory(device, memory);
    DeviceMemory::destroyBuffer(device, buffer, memory);
    *this = {};
}

} // namespace Vorel
