#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <filesystem>

namespace TeskVulkanLayer {

// What a display's state file says (format in README.md).
struct ScanoutState {
    bool acquired = false;
    uint32_t plane = 0;
    uint64_t presents = 0;
};

// Both replace the file atomically (written beside it, then renamed), so a
// reader sees a whole old or a whole new file; false when that failed.

// A binary PPM of 8-bit pixels laid out in rows of `rowPitch` bytes from
// `offset`, four bytes a pixel, blue first when `bgra`; alpha is dropped.
bool writeScanoutPicture(const std::filesystem::path& path, const uint8_t* pixels,
                         VkDeviceSize offset, VkDeviceSize rowPitch, VkExtent2D extent, bool bgra);
bool writeScanoutState(const std::filesystem::path& path, const ScanoutState& state);

} // namespace TeskVulkanLayer
