/*
 * Writes a picture and a small key=value text for a display, each built whole in memory first.
 * Both then take the same path: the bytes go to a sibling file with ".new" appended, which is
 * renamed over the target. Two writers of the same path would share that sibling name.
 */
#include "tools/vulkan-layer/ScanoutFiles.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace TeskVulkanLayer {
namespace {

bool replaceFile(const std::filesystem::path& path, const std::string& contents) {
    auto temporary = path;
    temporary += ".new";
    {
        // The inner block closes the stream before the rename. A write error shows up at the
        // flush, and the file at `path` then keeps its old contents.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!file.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

} // namespace

bool writeScanoutPicture(const std::filesystem::path& path, const uint8_t* pixels,
                         VkDeviceSize offset, VkDeviceSize rowPitch, VkExtent2D extent, bool bgra) {
    std::string contents =
        "P6\n" + std::to_string(extent.width) + " " + std::to_string(extent.height) + "\n255\n";
    const std::size_t header = contents.size();
    // Three bytes a pixel follow the header: a 2 x 2 picture has 11 header bytes and 12 of colour,
    // 23 in all.
    contents.resize(header + std::size_t{extent.width} * extent.height * 3);
    char* out = contents.data() + header;
    for (uint32_t y = 0; y < extent.height; ++y) {
        // Rows may be padded, so the pitch steps between them, not the width: with offset 16 and
        // pitch 256, row 2 starts at byte 528.
        const uint8_t* row = pixels + offset + y * rowPitch;
        for (uint32_t x = 0; x < extent.width; ++x, out += 3) {
            const uint8_t* pixel = row + std::size_t{x} * 4;
            out[0] = static_cast<char>(pixel[bgra ? 2 : 0]);
            out[1] = static_cast<char>(pixel[1]);
            out[2] = static_cast<char>(pixel[bgra ? 0 : 2]);
        }
    }
    return replaceFile(path, contents);
}

bool writeScanoutState(const std::filesystem::path& path, const ScanoutState& state) {
    return replaceFile(path, "acquired=" + std::to_string(state.acquired ? 1 : 0) +
                                 "\nplane=" + std::to_string(state.plane) +
                                 "\npresents=" + std::to_string(state.presents) + "\n");
}

} // namespace TeskVulkanLayer
