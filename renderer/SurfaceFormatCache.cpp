/*
 * Answers format queries from a remembered list and asks the driver only when there is no usable
 * one. Lookups match on the GPU, and in the surface scope on the surface too. Storing a list
 * replaces the GPU's earlier one, and the owner must call forget when a handle dies.
 */
#include "renderer/SurfaceFormatCache.h"

#include "renderer/DeviceMemory.h"

#include <algorithm>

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
    // More formats exist than the buffer holds, so the partial list is dropped and the query
    // starts over.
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
    Entry* entry = find(physicalDevice, surface);
    // An empty list counts as nothing remembered, so a failed query is tried again on the next
    // call.
    if (entry == nullptr || entry->formats.empty()) {
        remember(physicalDevice, surface, query(physicalDevice, surface));
        // Cannot be null, since remember has just stored an entry for this pair, even an empty
        // one. The returned reference holds only until the next remember or forget.
        entry = find(physicalDevice, surface);
    }
    return entry->formats;
}

void SurfaceFormatCache::remember(VkPhysicalDevice physicalDevice, VkSurfaceKHR surface,
                                  std::vector<VkSurfaceFormatKHR> formats) {
    if (scope_ == Scope::Surface)
        entries_.clear();
    // Keeps one entry per GPU, so find has no older list to meet first.
    std::erase_if(entries_, [physicalDevice](const Entry& entry) {
        return entry.physicalDevice == physicalDevice;
    });
    entries_.push_back({physicalDevice, surface, std::move(formats)});
}

void SurfaceFormatCache::forget() {
    entries_.clear();
}

SurfaceFormatCache::Entry* SurfaceFormatCache::find(VkPhysicalDevice physicalDevice,
                                                    VkSurfaceKHR surface) {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.physicalDevice == physicalDevice &&
               (scope_ == Scope::Display || entry.surface == surface);
    });
    return found == entries_.end() ? nullptr : &*found;
}

} // namespace Vorel
