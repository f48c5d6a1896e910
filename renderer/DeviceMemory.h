#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vorel {

// Buffers with their own memory, and the lookups the GPU resource code shares.
class DeviceMemory {
public:
    // The lowest memory type allowed by `typeBits` whose flags hold all of `flags`.
    static std::optional<std::uint32_t>
    findType(VkPhysicalDevice physicalDevice, std::uint32_t typeBits, VkMemoryPropertyFlags flags);
    // A buffer bound at offset 0 to memory of its own, from the first type
    // with `flags` (type 0 when none has them). On failure whatever was made
    // is destroyed and both handles are null.
    static bool createBuffer(VkDevice device, VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                             VkBufferUsageFlags usage, VkMemoryPropertyFlags flags,
                             VkBuffer& buffer, VkDeviceMemory& memory);
    static void destroyBuffer(VkDevice device, VkBuffer& buffer, VkDeviceMemory& memory);
};

// Runs a count-then-fill Vulkan query; empty when the counting call fails.
template <class T, class Query>
std::vector<T> queryVulkanList(Query&& query) {
    std::uint32_t count = 0;
    if (query(&count, static_cast<T*>(nullptr)) != VK_SUCCESS)
        return {};
    std::vector<T> items(count);
    query(&count, items.data());
    items.resize(count);
    return items;
}

} // namespace Vorel
