#pragma once

#include "renderer/ImageFile.h"
#include "renderer/LittleEndianBytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

// A Truevision TGA file read into RGBA8: colour-mapped, true-colour and
// grey images, plain or run-length encoded (the encoder writes 32-bit
// run-length true colour), either row order and either column order.
// 15 and 16-bit pixels are opaque; 32-bit pixels of a header that gives no
// alpha bits are opaque when their alpha bytes are all zero. The format has
// no signature: a header is taken for TGA only when every field is one
// the format allows, and other readers are asked first.
class TgaFileReader {
public:
    static constexpr const char* format = "TGA";

    explicit TgaFileReader(std::span<const std::uint8_t> bytes)
        : file_(bytes) {}

    static bool recognises(std::span<const std::uint8_t> bytes);
    std::optional<ImageSize> size() const;
    // Fills `rgba`, width x height x 4 bytes, when the header gives that size.
    bool decode(std::uint8_t* rgba, ImageSize size) const;

private:
    struct Layout {
        ImageSize size;
        int pixelBytes = 0;
        bool mapped = false;
        bool grey = false;
        bool runLength = false;
        bool topDown = false;
        bool rightToLeft = false;
        bool alphaUnlessAllZero = false;
        std::size_t mapAt = 0;
        int mapFirst = 0;
        int mapEntries = 0;
        int mapEntryBytes = 0;
        std::size_t pixelsAt = 0;
    };

    std::optional<Layout> layout() const;
    // The colour of one stored pixel (or colour-map entry) of that many bytes.
    static void colourOf(const std::uint8_t* stored, int bytes, bool grey, std::uint8_t* out);
    bool pixelOf(const Layout& layout, const std::uint8_t* stored, std::uint8_t* out) const;
    std::uint8_t* placeOf(const Layout& layout, std::uint8_t* rgba, std::size_t index) const;

    LittleEndianBytes file_;
};

} // namespace Vorel
