/*
 * Derives two values from the stored Vulkan structures: the heap size used to rank devices and the
 * UUID used to find one again.
 */
#include "renderer/VulkanDeviceCandidate.h"

#include <algorithm>
#include <iterator>

namespace Vorel {

VkDeviceSize VulkanDeviceCandidate::largestDeviceLocalHeap() const {
    VkDeviceSize largest = 0;
    // Bounded by the fixed array's size, so the loop stays inside it.
    const std::uint32_t count =
        std::min<std::uint32_t>(memoryProperties.memoryHeapCount, VK_MAX_MEMORY_HEAPS);
    for (std::uint32_t i = 0; i < count; ++i) {
        const VkMemoryHeap& heap = memoryProperties.memoryHeaps[i];
        if (heap.flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            largest = std::max(largest, heap.size);
    }
    return largest;
}

std::array<std::uint8_t, VK_UUID_SIZE> VulkanDeviceCandidate::deviceUuid() const {
    // Copied from a C array into a std::array, which can be returned and compared with ==.
    std::array<std::uint8_t, VK_UUID_SIZE> uuid{};
    std::copy(std::begin(idProperties.deviceUUID), std::end(idProperties.deviceUUID), uuid.begin());
    return uuid;
}

} // namespace Vorel
