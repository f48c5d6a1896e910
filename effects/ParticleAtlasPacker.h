#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Vorel {

// A place in the particle atlas, in atlas texels; width and height include
// a one-texel border on every side.
struct ParticleAtlasRegion {
    std::uint32_t layer = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const ParticleAtlasRegion&) const = default;
};

// Shelf packing of the atlas layers: each layer fills rows (shelves) left
// to right, and a texture that does not fit the current shelf opens a new
// one below it. Column 0 of layer 0 holds the white texel, so that layer's
// shelves start at x = 1. A value type: copy it to undo a placement.
class ParticleAtlasPacker {
public:
    static constexpr std::uint32_t atlasSize = 1024;
    static constexpr std::uint32_t layerCount = 8;
    // The image plus its border must fit a layer.
    static constexpr std::uint32_t largestImage = atlasSize - 2;

    // An empty atlas apart from the white texel at (0, 0) of layer 0.
    ParticleAtlasPacker();

    // A region for an image of that size (plus its border), or nothing when
    // it is too large or no layer has room; then the packer is as before.
    std::optional<ParticleAtlasRegion> place(std::uint32_t width, std::uint32_t height);

private:
    struct Shelf {
        std::uint32_t x = 0;
        std::uint32_t y = 0;
        std::uint32_t height = 0;
    };

    static std::uint32_t shelfStart(std::uint32_t layer) { return layer == 0 ? 1 : 0; }
    std::optional<ParticleAtlasRegion> placeOn(std::uint32_t layer, std::uint32_t width,
                                               std::uint32_t height);

    std::array<Shelf, layerCount> shelves_{};
};

} // namespace Vorel
