#include "renderer/SurfaceFormatCache.h"

#include "renderer/DeviceMemory.h"

namespace Vorel {

namespace {

// Drivers offer a few dozen formats at most.
constexpr std::uint32_t roomyFormatCount = 128;

} // namespace

std::vector<VkSurfaceFormatKHR> SurfaceFormatCache::query(VkPhysicalDevice physicalDevice,
                                                          VkSurfaceKHR surface) {
    std::vector<VkSurfaceFormatKHR> formats(roomyFormatCount);
    std::uint32_t count = roomyFormatCount;
    const VkResult result =
        vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, &count, formats.data());
    if (result == VK_INCOMPLETE)
        return queryVulkanList<VkSurfaceFormatKHR>([&](std::uint32_t* size, auto* out) {
            return vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, surface, size, out);
        });
    if (result != VK_SUCCESS)
        return {};
    formats.resize(count);
    return formats;
}

const std::vector<VkSurfaceFormatKHR>& SurfaceFormatCache::formats(VkPhysicalDevice physicalDevice,
                                                                   VkSurfaceKHR surface) {
    if (physicalDevice != physicalDevice_ || surface != surface_ || formats_.empty())
        remember(physicalDevice, surface, query(physicalDevice, surface));
    return formats_;
}

void SurfaceFormatCache::remember(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface,
                                  std::vector<VkSurfaceFormatKHR> formats) {
    physicalDevice_ = physicalDevice;
    surface_ = surface;
    formats_ = std::move(formats);
}

void SurfaceFormatCache::forget() {
    remember(VK_NULL_HANDLE, VK_NULL_HANDLE, {});
}

} // namespace Vorel
