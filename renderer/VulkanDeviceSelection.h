#pragma once

#include "renderer/SurfaceFormatCache.h"
#include "renderer/VulkanDeviceCandidate.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vorel {

// The device extensions the renderer requires and creates its device with.
inline constexpr std::array<const char*, 3> requiredDeviceExtensions{
    "VK_KHR_swapchain", "VK_KHR_present_id", "VK_KHR_present_wait"};

// Bytes of one particle record and of one spawn command of the GPU particle
// system: the storage-buffer limit a device needs grows with the capacity.
inline constexpr std::uint64_t particleRecordBytes = 176;
inline constexpr std::uint64_t particleSpawnCommandBytes = 288;

// What a candidate is judged against.
struct VulkanDeviceRequirements {
    std::uint32_t particleCapacity = 65536;
    // The GPU that drives a raw output, or null.
    VkPhysicalDevice outputDevice = VK_NULL_HANDLE;
    // Accept a family without presentation and skip the surface checks.
    bool headless = false;
};

bool hasRequiredDeviceExtensions(const std::vector<VkExtensionProperties>& extensions);

// One candidate per physical device of the instance, in enumeration order,
// each judged. The surface may be null (nothing surface-related is queried).
// With a cache, the surface's formats come from it and stay in it.
std::vector<VulkanDeviceCandidate>
enumerateVulkanDeviceCandidates(VkInstance instance, VkSurfaceKHR surface,
                                std::uint32_t particleCapacity, VkPhysicalDevice outputDevice,
                                bool headless, SurfaceFormatCache* formats = nullptr);

// Fills `rejections` (in the order of the checks) and `suitable` from what
// the candidate holds.
void judgeVulkanDeviceCandidate(VulkanDeviceCandidate& candidate,
                                const VulkanDeviceRequirements& requirements);

// Discrete before integrated, virtual, other and CPU; then the larger
// device-local heap; then the lower index. Null when none is suitable.
const VulkanDeviceCandidate*
preferredVulkanDeviceCandidate(const std::vector<VulkanDeviceCandidate>& candidates);
const VulkanDeviceCandidate*
findVulkanDeviceCandidate(const std::vector<VulkanDeviceCandidate>& candidates,
                          const std::string& id);
const VulkanDeviceCandidate*
findVulkanDeviceCandidateByUuid(const std::vector<VulkanDeviceCandidate>& candidates,
                                const std::array<std::uint8_t, VK_UUID_SIZE>& uuid);

// One line per candidate and rejection on the vulkan channel, then the
// "selected policy=" line.
void logVulkanDeviceCandidates(const std::vector<VulkanDeviceCandidate>& candidates,
                               const char* policy, const VulkanDeviceCandidate* selected);

std::string vulkanUuidHex(const std::uint8_t* bytes, std::size_t count);
const char* vulkanDeviceTypeName(VkPhysicalDeviceType type);

} // namespace Vorel
