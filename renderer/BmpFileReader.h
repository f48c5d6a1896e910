#pragma once

#include "renderer/ImageFile.h"
#include "renderer/LittleEndianBytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

// A Windows bitmap read into RGBA8: uncompressed 1, 4 and 8-bit palettes,
// 16 and 32-bit pixels with or without channel masks (the alpha mask of the
// version 4 and 5 headers, which the encoder writes, included) and 24-bit
// pixels; rows bottom-up or top-down. Run-length compressed bitmaps are
// refused. A 32-bit bitmap without an alpha mask whose fourth bytes are all
// zero is opaque, as the writers of such files meant it.
class BmpFileReader {
public:
    static constexpr const char* format = "BMP";

    explicit BmpFileReader(std::span<const std::uint8_t> bytes)
        : file_(bytes) {}

    static bool recognises(std::span<const std::uint8_t> bytes);
    // The header's size; nothing when the header or the pixels' place in
    // the file cannot be read.
    std::optional<ImageSize> size() const;
    // Fills `rgba`, width x height x 4 bytes, when the header gives that size.
    bool decode(std::uint8_t* rgba, ImageSize size) const;

private:
    struct Mask {
        std::uint32_t bits = 0;
        int shift = 0;
        int width = 0;
    };
    struct Layout {
        ImageSize size;
        bool topDown = false;
        int bitsPerPixel = 0;
        std::size_t pixelsAt = 0;
        std::size_t stride = 0;
        // Red, green, blue, alpha; for 16 and 32-bit pixels.
        std::array<Mask, 4> masks{};
        bool alphaUnlessAllZero = false;
        std::size_t paletteAt = 0;
        std::size_t paletteEntryBytes = 4;
        std::uint32_t paletteEntries = 0;
    };

    std::optional<Layout> layout() const;
    bool readMasks(Layout& layout, std::uint32_t headerBytes, std::uint32_t compression) const;
    bool readPalette(Layout& layout, std::uint32_t headerBytes, std::uint32_t coloursUsed) const;
    bool decodeRow(const Layout& layout, const std::uint8_t* row, std::uint8_t* out) const;

    LittleEndianBytes file_;
};

} // namespace Vorel
