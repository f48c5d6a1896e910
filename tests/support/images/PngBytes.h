#pragma once

#include <stb_image_write.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TeskTest {

// `rgba` (width × height pixels of four bytes) encoded as a PNG file's bytes.
inline std::vector<std::uint8_t> pngBytes(const std::vector<std::uint8_t>& rgba, int width,
                                          int height) {
    std::vector<std::uint8_t> encoded;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            const auto* bytes = static_cast<const std::uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &encoded, width, height, 4, rgba.data(), width * 4);
    return encoded;
}

} // namespace TeskTest
