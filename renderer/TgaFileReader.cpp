/*
 * Reads a TGA header into a Layout and turns the stored pixels into RGBA8. Both size and decode
 * start from layout, which gathers the header fields and then lets recognises accept or refuse
 * them. decode walks the pixels in file order with a byte position and a pixel index; for each one
 * placeOf finds the output address and pixelOf the colour, through the colour map if there is one.
 * Pixel data is bounds-checked during that walk, so a truncated file passes size but fails decode,
 * possibly after part of the output was written.
 */
#include "renderer/TgaFileReader.h"

namespace Vorel {

namespace {

constexpr std::size_t headerBytes = 18;
constexpr std::uint8_t colourMapped = 1;
constexpr std::uint8_t trueColour = 2;
constexpr std::uint8_t greyScale = 3;
constexpr std::uint8_t runLengthFlag = 8;

// Rounds up to whole bytes: 15 and 16 bits give 2, 24 gives 3, 32 gives 4.
int entryBytes(int bits) {
    return bits == 15 ? 2 : (bits + 7) / 8;
}

bool trueColourDepth(int bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

bool TgaFileReader::recognises(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < headerBytes)
        return false;
    const LittleEndianBytes file(bytes);
    const std::uint8_t mapType = file.u8(1);
    // Without the run-length bit, types 9, 10 and 11 become 1, 2 and 3, so the checks below serve
    // both encodings.
    const std::uint8_t type = file.u8(2) & ~runLengthFlag;
    const int mapBits = file.u8(7);
    const int bits = file.u8(16);
    const std::uint8_t descriptor = file.u8(17);
    // Type 0 gets past the mask and is refused by the last return. Refusing a zero width or height
    // also keeps placeOf from dividing by zero.
    if (mapType > 1 || (file.u8(2) & ~(runLengthFlag | 3)) != 0 || (descriptor & 0xc0) != 0 ||
        file.u16(12) == 0 || file.u16(14) == 0)
        return false;
    // Two depths matter here: that of the map's colours and that of the indices stored as pixels.
    if (type == colourMapped)
        return mapType == 1 && trueColourDepth(mapBits) && (bits == 8 || bits == 16);
    if (type == trueColour)
        return trueColourDepth(bits);
    if (type == greyScale)
        return bits == 8 || bits == 16;
    return false;
}

std::optional<ImageSize> TgaFileReader::size() const {
    const std::optional<Layout> found = layout();
    if (!found)
        return std::nullopt;
    return found->size;
}

bool TgaFileReader::decode(std::uint8_t* rgba, ImageSize size) const {
    const std::optional<Layout> found = layout();
    // The output buffer was sized from `size`, so a header that gives other dimensions must not be
    // decoded into it.
    if (!found || found->size.width != size.width || found->size.height != size.height)
        return false;
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    const auto bytes = static_cast<std::size_t>(found->pixelBytes);
    std::size_t at = found->pixelsAt;
    std::uint8_t alphas = 0;
    for (std::size_t index = 0; index < count;) {
        // A run-length packet repeats one pixel or holds several; either may
        // run on into the next row.
        std::size_t packet = 1;
        bool repeated = false;
        if (found->runLength) {
            if (!file_.holds(at, 1))
                return false;
            // The low seven bits hold the length less one, the top bit marks a repeat: 0x83 is one
            // stored pixel used four times, 0x03 is four stored pixels in a row.
            packet = (file_.u8(at) & 0x7f) + 1u;
            repeated = (file_.u8(at) & 0x80) != 0;
            ++at;
        }
        // The last packet may claim more pixels than the image has left; cutting it keeps the
        // writes inside `rgba`.
        if (packet > count - index)
            packet = count - index;
        for (std::size_t i = 0; i < packet; ++i, ++index) {
            const std::size_t from = repeated ? at : at + i * bytes;
            std::uint8_t* out = placeOf(*found, rgba, index);
            if (!file_.holds(from, bytes) || !pixelOf(*found, file_.at(from), out))
                return false;
            // Stays zero only if every pixel's alpha is zero, which can be known only after the
            // last one.
            alphas |= out[3];
        }
        at += repeated ? bytes : packet * bytes;
    }
    if (found->alphaUnlessAllZero && alphas == 0)
        for (std::size_t index = 0; index < count; ++index)
            rgba[index * 4 + 3] = 255;
    return true;
}

std::optional<TgaFileReader::Layout> TgaFileReader::layout() const {
    if (!file_.holds(0, headerBytes))
        return std::nullopt;
    Layout layout;
    const std::uint8_t type = file_.u8(2) & ~runLengthFlag;
    const int bits = file_.u8(16);
    const std::uint8_t descriptor = file_.u8(17);
    layout.size = {file_.u16(12), file_.u16(14)};
    layout.pixelBytes = entryBytes(bits);
    layout.mapped = type == colourMapped;
    layout.grey = type == greyScale;
    layout.runLength = (file_.u8(2) & runLengthFlag) != 0;
    layout.rightToLeft = (descriptor & 0x10) != 0;
    layout.topDown = (descriptor & 0x20) != 0;
    layout.alphaUnlessAllZero = bits == 32 && (descriptor & 0x0f) == 0;
    // Byte 0 is the length of the image ID, which lies between the header and the colour map.
    layout.mapAt = headerBytes + file_.u8(0);
    // A true-colour file may carry a map too. It is not used for colours then, but its size still
    // moves the start of the pixels.
    if (file_.u8(1) == 1) {
        layout.mapFirst = file_.u16(3);
        layout.mapEntries = file_.u16(5);
        layout.mapEntryBytes = entryBytes(file_.u8(7));
        // The alpha of a mapped image comes from the map entries, so their depth decides, not that
        // of the indices.
        if (layout.mapped)
            layout.alphaUnlessAllZero = file_.u8(7) == 32 && (descriptor & 0x0f) == 0;
    }
    layout.pixelsAt = layout.mapAt + static_cast<std::size_t>(layout.mapEntries) *
                                         static_cast<std::size_t>(layout.mapEntryBytes);
    // A length of 0 asks only whether the pixels start within the file. That places the whole map
    // inside it, which pixelOf relies on when it reads an entry without a check.
    if (!recognises({file_.at(0), file_.size()}) || !file_.holds(layout.pixelsAt, 0))
        return std::nullopt;
    return layout;
}

void TgaFileReader::colourOf(const std::uint8_t* stored, int bytes, bool grey,
                             std::uint8_t* out) {
    if (grey) {
        out[0] = out[1] = out[2] = stored[0];
        // The second byte of a 16-bit grey pixel is its alpha.
        out[3] = bytes == 2 ? stored[1] : 255;
        return;
    }
    if (bytes == 2) {
        // Five bits each for red, green and blue from bit 14 down, scaled so that 31 gives 255 and
        // 16 gives 131. Bit 15 is ignored.
        const unsigned value = stored[0] | stored[1] << 8;
        out[0] = static_cast<std::uint8_t>((value >> 10 & 31) * 255 / 31);
        out[1] = static_cast<std::uint8_t>((value >> 5 & 31) * 255 / 31);
        out[2] = static_cast<std::uint8_t>((value & 31) * 255 / 31);
        out[3] = 255;
        return;
    }
    // Stored as blue, green, red, so the outer two swap.
    out[0] = stored[2];
    out[1] = stored[1];
    out[2] = stored[0];
    out[3] = bytes == 4 ? stored[3] : 255;
}

bool TgaFileReader::pixelOf(const Layout& layout, const std::uint8_t* stored,
                            std::uint8_t* out) const {
    if (!layout.mapped) {
        colourOf(stored, layout.pixelBytes, layout.grey, out);
        return true;
    }
    // Stored indices count from mapFirst: with mapFirst 16, a stored 20 reads entry 4. One outside
    // the map fails the whole decode.
    const int index = (layout.pixelBytes == 2 ? stored[0] | stored[1] << 8 : stored[0]) -
                      layout.mapFirst;
    if (index < 0 || index >= layout.mapEntries)
        return false;
    colourOf(file_.at(layout.mapAt + static_cast<std::size_t>(index) * layout.mapEntryBytes),
             layout.mapEntryBytes, false, out);
    return true;
}

std::uint8_t* TgaFileReader::placeOf(const Layout& layout, std::uint8_t* rgba,
                                     std::size_t index) const {
    const auto width = static_cast<std::size_t>(layout.size.width);
    // In a 4 x 3 image stored bottom-up, index 1 is column 1 of the last row, at byte (2 * 4 + 1)
    // * 4 = 36; right to left it is column 2, at byte 40.
    const std::size_t stored = index / width;
    const std::size_t column = index % width;
    const std::size_t row = layout.topDown ? stored : layout.size.height - 1 - stored;
    return rgba + (row * width + (layout.rightToLeft ? width - 1 - column : column)) * 4;
}

} // namespace Vorel
