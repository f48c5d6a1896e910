#pragma once

#include "renderer/PixelBytes.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Vorel {

// An encoded image decoded for the particle atlas, into RGBA. The size is
// read from the header first, so that an image too large for the atlas is
// refused without decoding it (a huge asset would otherwise be decoded whole
// on the process thread, to be thrown away).
class ParticleAtlasImage {
public:
    enum class Outcome { Decoded, TooLarge, Unreadable };

    static ParticleAtlasImage decode(std::span<const std::uint8_t> bytes);

    Outcome outcome() const { return outcome_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    // width x height RGBA pixels when decoded, else null.
    const std::uint8_t* pixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }

private:
    ParticleAtlasImage(Outcome outcome, std::uint32_t width, std::uint32_t height,
                       PixelBytes pixels)
        : outcome_(outcome)
        , width_(width)
        , height_(height)
        , pixels_(std::move(pixels)) {}

    Outcome outcome_;
    std::uint32_t width_;
    std::uint32_t height_;
    PixelBytes pixels_;
};

} // namespace Vorel
