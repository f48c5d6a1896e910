/*
 * Loads a binary PPM file and packs its pixels into integers; a bad header or a wrong number of
 * pixel bytes gives no picture.
 */
#include "tests/support/vulkan/ScanoutPicture.h"

#include <fstream>
#include <iterator>
#include <string>

namespace TeskTest {

std::optional<ScanoutPicture> ScanoutPicture::read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    ScanoutPicture picture;
    int depth = 0;
    if (!(file >> magic >> picture.width >> picture.height >> depth) || magic != "P6") {
        return std::nullopt;
    }
    // Only one whitespace byte ends the header; skipping more could swallow pixel bytes.
    file.get();
    picture.rgb.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * picture.height * 3) {
        return std::nullopt;
    }
    return picture;
}

std::uint32_t ScanoutPicture::at(int x, int y) const {
    // With width 4, the pixel at x 1, y 2 starts at byte (2 * 4 + 1) * 3 = 27. The caller keeps x
    // and y inside the picture.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
}

} // namespace TeskTest
