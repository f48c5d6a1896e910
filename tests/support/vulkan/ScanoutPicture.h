#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace TeskTest {

// What an emulated display showed: the binary PPM the layer writes into its
// scanout directory, as 8-bit RGB rows.
struct ScanoutPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    // Empty when the file is missing or not a whole picture.
    static std::optional<ScanoutPicture> read(const std::filesystem::path& path);
    // 0xRRGGBB.
    std::uint32_t at(int x, int y) const;
};

} // namespace TeskTest
