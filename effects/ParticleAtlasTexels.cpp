/*
 * Builds the upload-ready pixels of one atlas image: it copies the source texel by texel into a
 * larger buffer, then hands that to the renderer's pixel conversion.
 */
#include "effects/ParticleAtlasTexels.h"

#include "renderer/UploadPixels.h"

#include <algorithm>
#include <cstring>

namespace Vorel {

std::vector<std::uint8_t> prepareAtlasTexels(const std::uint8_t* rgba, std::uint32_t width,
                                             std::uint32_t height) {
    const std::size_t paddedWidth = std::size_t{width} + 2;
    const std::size_t paddedHeight = std::size_t{height} + 2;
    std::vector<std::uint8_t> padded(paddedWidth * paddedHeight * 4);
    for (std::size_t row = 0; row < paddedHeight; ++row) {
        // Padded row r reads source row r - 1, held inside the image: a height of 2 gives source
        // rows 0, 0, 1, 1. Columns work alike, so width and height must be at least 1.
        const std::size_t sourceRow = std::clamp<std::size_t>(row, 1, height) - 1;
        for (std::size_t column = 0; column < paddedWidth; ++column) {
            const std::size_t sourceColumn = std::clamp<std::size_t>(column, 1, width) - 1;
            std::memcpy(&padded[(row * paddedWidth + column) * 4],
                        &rgba[(sourceRow * width + sourceColumn) * 4], 4);
        }
    }
    return vk::prepareUploadPixels(padded.data(), static_cast<int>(paddedWidth),
                                   static_cast<int>(paddedHeight),
                                   vkr::TextureSemantic::LinearPremultiplied);
}

} // namespace Vorel
