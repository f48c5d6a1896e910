#pragma once

#include "renderer/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

// A portable bitmap, grey map or pixmap (P1 to P6, as text or binary) read
// into opaque RGBA8. Samples are scaled from the file's maximum to 255; a
// maximum of 65535 keeps each sample's high byte, as 16-bit PNG samples do.
// Samples above the maximum count as the maximum.
class PnmFileReader {
public:
    static constexpr const char* format = "PNM";

    explicit PnmFileReader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes) {}

    static bool recognises(std::span<const std::uint8_t> bytes);
    std::optional<ImageSize> size() const;
    // Fills `rgba`, width x height x 4 bytes, when the header gives that size.
    bool decode(std::uint8_t* rgba, ImageSize size) const;

private:
    struct Header {
        ImageSize size;
        char kind = 0;
        unsigned maximum = 1;
        std::size_t samplesAt = 0;
    };

    std::optional<Header> header() const;
    // The decimal number after any white space and comments; nothing for
    // other bytes, or a number above `most`.
    std::optional<unsigned> number(std::size_t& at, unsigned most) const;
    bool skipSpaceAndComments(std::size_t& at) const;
    // The next sample of a text file: a bitmap's samples are single digits,
    // which need no space between them.
    std::optional<unsigned> textSample(const Header& header, std::size_t& at) const;
    std::optional<unsigned> binarySample(const Header& header, std::size_t index) const;

    std::span<const std::uint8_t> bytes_;
};

} // namespace Vorel
