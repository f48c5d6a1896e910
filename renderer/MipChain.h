#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vk {

// The mip levels of an RGBA8 image made on the host, each filtered from the
// one above as a linear blit halving it would: bilinear samples at the
// centres of the smaller level's texels, edges clamped, colour averaged in
// linear light for sRGB storage (alpha always as stored). For small images
// this is cheaper than a round of GPU blits, and it spares a software driver
// compiling its blit program at the first upload.
class MipChain {
public:
    MipChain(const std::uint8_t* pixels, int width, int height, std::uint32_t levels, bool srgb);

    // Every level, the first one included, one after the other.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t offsetOf(std::uint32_t level) const { return offsets_[level]; }
    int widthOf(std::uint32_t level) const;
    int heightOf(std::uint32_t level) const;

private:
    void filterLevel(std::uint32_t level, bool srgb);

    int width_;
    int height_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> offsets_;
};

} // namespace vk
