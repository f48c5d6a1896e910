/*
 * Hands out regions by trying the layers in order and taking the first whose current or next shelf
 * has room.
 */
#include "effects/ParticleAtlasPacker.h"

#include <algorithm>

namespace Vorel {

ParticleAtlasPacker::ParticleAtlasPacker() {
    shelves_[0].x = shelfStart(0);
}

std::optional<ParticleAtlasRegion> ParticleAtlasPacker::place(std::uint32_t width,
                                                              std::uint32_t height) {
    if (width < 1 || height < 1 || width > largestImage || height > largestImage)
        return std::nullopt;
    const auto before = shelves_;
    for (std::uint32_t layer = 0; layer < layerCount; ++layer) {
        if (auto region = placeOn(layer, width + 2, height + 2))
            return region;
    }
    // placeOn may have closed shelves on layers it then gave up on.
    shelves_ = before;
    return std::nullopt;
}

std::optional<ParticleAtlasRegion>
ParticleAtlasPacker::placeOn(std::uint32_t layer, std::uint32_t width, std::uint32_t height) {
    Shelf& shelf = shelves_[layer];
    if (shelf.x + width > atlasSize) {
        // The new shelf starts below the tallest region of the old one. With 602 x 602 regions on
        // layer 0, the first ends at x = 603, 603 + 602 exceeds 1024, and the second lands at (1,
        // 602).
        shelf = {shelfStart(layer), shelf.y + shelf.height, 0};
        // Only a full-width image on layer 0, whose shelves start at x = 1.
        if (shelf.x + width > atlasSize)
            return std::nullopt;
    }
    if (shelf.y + height > atlasSize)
        return std::nullopt;
    const ParticleAtlasRegion region{layer, shelf.x, shelf.y, width, height};
    shelf.x += width;
    shelf.height = std::max(shelf.height, height);
    return region;
}

} // namespace Vorel
