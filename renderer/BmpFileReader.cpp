/*
 * Turns the bytes of a bitmap into RGBA8 rows. size() and decode() each parse the headers afresh
 * through layout(), which returns a result only once the header, the masks or palette and the
 * whole pixel area are known to lie inside the file. decodeRow() relies on that and tests nothing
 * but palette indices. No parsed state is kept between calls, so decode() compares the caller's
 * size with the header's again.
 */
#include "renderer/BmpFileReader.h"

#include <bit>
#include <climits>

namespace Vorel {

namespace {

constexpr std::size_t fileHeaderBytes = 14;
constexpr std::uint32_t coreHeaderBytes = 12;
constexpr std::uint32_t infoHeaderBytes = 40;
constexpr std::uint32_t uncompressed = 0;
constexpr std::uint32_t channelMasks = 3;
constexpr std::uint32_t channelMasksWithAlpha = 6;

// Depths up to 8 divide a byte evenly, so decodeRow() never meets a palette index that straddles
// two bytes.
bool knownDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// A channel's bits scaled to eight; a channel without a mask is opaque.
std::uint8_t channelOf(std::uint32_t pixel, std::uint32_t mask, int shift, int width) {
    if (mask == 0)
        return 255;
    const std::uint32_t value = (pixel & mask) >> shift;
    // Wide channels keep their top eight bits: 1023 in a 10-bit channel gives 1023 >> 2 = 255.
    if (width >= 8)
        return static_cast<std::uint8_t>(value >> (width - 8));
    // Narrow channels are stretched so that their largest value becomes 255: in 5 bits, 31 gives
    // 255 and 16 gives 16 * 255 / 31 = 131. The mask is not zero here, so the width is at least 1
    // and the divisor too.
    return static_cast<std::uint8_t>(value * 255 / ((1u << width) - 1));
}

} // namespace

bool BmpFileReader::recognises(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::optional<ImageSize> BmpFileReader::size() const {
    const std::optional<Layout> found = layout();
    if (!found)
        return std::nullopt;
    return found->size;
}

// A size mismatch fails before anything is written; a bad palette index fails midway, with the
// rows above it already in `rgba`.
bool BmpFileReader::decode(std::uint8_t* rgba, ImageSize size) const {
    const std::optional<Layout> found = layout();
    if (!found || found->size.width != size.width || found->size.height != size.height)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * 4;
    bool anyAlpha = false;
    for (int y = 0; y < size.height; ++y) {
        // Output runs top to bottom: in a bottom-up file of height 3, y = 0 reads stored row 2.
        const int stored = found->topDown ? y : size.height - 1 - y;
        std::uint8_t* out = rgba + static_cast<std::size_t>(y) * rowBytes;
        if (!decodeRow(*found, file_.at(found->pixelsAt + stored * found->stride), out))
            return false;
        for (std::size_t at = 3; at < rowBytes && !anyAlpha; at += 4)
            anyAlpha = out[at] != 0;
    }
    // This waits for the last row, since one non-zero alpha anywhere keeps all of them as stored.
    if (found->alphaUnlessAllZero && !anyAlpha)
        for (std::size_t at = 3; at < rowBytes * size.height; at += 4)
            rgba[at] = 255;
    return true;
}

std::optional<BmpFileReader::Layout> BmpFileReader::layout() const {
    // The 14-byte file header and the 4-byte length that opens the next header.
    if (!file_.holds(0, fileHeaderBytes + 4))
        return std::nullopt;
    const std::uint32_t headerBytes = file_.u32(fileHeaderBytes);
    const bool core = headerBytes == coreHeaderBytes;
    // This check covers every field read below: a 12-byte header ends at byte 26, where the depth
    // at 24 ends, and one of 40 bytes ends at 54, past the colour count at 46.
    if ((!core && headerBytes < infoHeaderBytes) || !file_.holds(fileHeaderBytes, headerBytes))
        return std::nullopt;
    Layout layout;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t compression = uncompressed;
    std::uint32_t coloursUsed = 0;
    if (core) {
        width = file_.u16(18);
        height = file_.u16(20);
        layout.bitsPerPixel = file_.u16(24);
        layout.paletteEntryBytes = 3;
    } else {
        // Read as signed, because a negative height marks top-down rows; a negative width is
        // refused below.
        width = static_cast<std::int32_t>(file_.u32(18));
        height = static_cast<std::int32_t>(file_.u32(22));
        layout.bitsPerPixel = file_.u16(28);
        compression = file_.u32(30);
        coloursUsed = file_.u32(46);
    }
    layout.topDown = height < 0;
    // In 64 bits the lowest 32-bit height negates to 2147483648 without overflow, and the INT_MAX
    // test then refuses it.
    height = height < 0 ? -height : height;
    if (width < 1 || height < 1 || height > INT_MAX || !knownDepth(layout.bitsPerPixel))
        return std::nullopt;
    layout.size = {static_cast<int>(width), static_cast<int>(height)};
    if (!readMasks(layout, headerBytes, compression) ||
        !readPalette(layout, headerBytes, coloursUsed))
        return std::nullopt;
    layout.pixelsAt = file_.u32(10);
    // Stored rows are padded to four bytes: width 3 at 24 bits is 72 bits, and (72 + 31) / 32 * 4
    // = 12 bytes.
    layout.stride = (static_cast<std::size_t>(width) * layout.bitsPerPixel + 31) / 32 * 4;
    // The last row's padding counts too, so a file that ends before it is refused.
    if (!file_.holds(layout.pixelsAt, static_cast<std::uint64_t>(layout.stride) * height))
        return std::nullopt;
    return layout;
}

bool BmpFileReader::readMasks(Layout& layout, std::uint32_t headerBytes,
                              std::uint32_t compression) const {
    const int bits = layout.bitsPerPixel;
    std::array<std::uint32_t, 4> masks{};
    if (compression == uncompressed) {
        // Palette and 24-bit pixels keep zero masks, which decodeRow() does not look at for them.
        if (bits == 16)
            masks = {0x7c00, 0x03e0, 0x001f, 0};
        else if (bits == 32)
            masks = {0xff0000, 0xff00, 0xff, 0xff000000};
        layout.alphaUnlessAllZero = bits == 32;
    } else if (compression == channelMasks || compression == channelMasksWithAlpha) {
        if (bits != 16 && bits != 32)
            return false;
        // A plain header has the masks after it; the later headers hold them.
        const std::size_t at = fileHeaderBytes + infoHeaderBytes;
        // Masks start at byte 54, and four of them end at 70, which is where a 56-byte header
        // ends.
        const bool alpha = compression == channelMasksWithAlpha || headerBytes >= 56;
        if (!file_.holds(at, alpha ? 16 : 12))
            return false;
        for (std::size_t channel = 0; channel < (alpha ? 4u : 3u); ++channel)
            masks[channel] = file_.u32(at + channel * 4);
        // A single missing colour mask is accepted and reads as 255; with all three missing every
        // pixel would come out white.
        if ((masks[0] | masks[1] | masks[2]) == 0)
            return false;
    } else {
        return false;
    }
    for (std::size_t channel = 0; channel < masks.size(); ++channel) {
        const std::uint32_t mask = masks[channel];
        // countr_zero(0) is 32, and shifting a 32-bit value that far is undefined, hence the 0.
        // Mask 0x7c00 gives shift 10 and, from 0x1f, width 5.
        const int shift = mask ? std::countr_zero(mask) : 0;
        layout.masks[channel] = {mask, shift, static_cast<int>(std::bit_width(mask >> shift))};
    }
    return true;
}

bool BmpFileReader::readPalette(Layout& layout, std::uint32_t headerBytes,
                                std::uint32_t coloursUsed) const {
    if (layout.bitsPerPixel > 8)
        return true;
    const std::uint32_t most = 1u << layout.bitsPerPixel;
    // A count of 0, or one beyond what the depth can index, means a full palette: at 4 bits both 0
    // and 300 give 16 entries.
    layout.paletteEntries = coloursUsed >= 1 && coloursUsed <= most ? coloursUsed : most;
    // No masks can stand between header and palette, as readMasks() has already refused them at
    // these depths.
    layout.paletteAt = fileHeaderBytes + headerBytes;
    return file_.holds(layout.paletteAt,
                       std::uint64_t{layout.paletteEntries} * layout.paletteEntryBytes);
}

bool BmpFileReader::decodeRow(const Layout& layout, const std::uint8_t* row,
                              std::uint8_t* out) const {
    const int bits = layout.bitsPerPixel;
    for (int x = 0; x < layout.size.width; ++x, out += 4) {
        if (bits <= 8) {
            const std::size_t bit = static_cast<std::size_t>(x) * bits;
            // The leftmost pixel has the highest bits: at 4 bits, x = 1 starts at bit 4, so byte 0
            // is shifted by 8 - 4 - 4 = 0 and masked with 15.
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            // The palette may be shorter than the depth allows; an index past its end would read
            // whatever bytes follow it.
            if (index >= layout.paletteEntries)
                return false;
            const std::uint8_t* entry =
                file_.at(layout.paletteAt + index * layout.paletteEntryBytes);
            // Palette entries, like 24-bit pixels, are stored blue, green, red.
            out[0] = entry[2];
            out[1] = entry[1];
            out[2] = entry[0];
            out[3] = 255;
        } else if (bits == 24) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * 3;
            out[0] = pixel[2];
            out[1] = pixel[1];
            out[2] = pixel[0];
            out[3] = 255;
        } else {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(x) * (bits / 8);
            std::uint32_t value = pixel[0] | std::uint32_t{pixel[1]} << 8;
            if (bits == 32)
                value |= std::uint32_t{pixel[2]} << 16 | std::uint32_t{pixel[3]} << 24;
            for (std::size_t channel = 0; channel < 4; ++channel) {
                const Mask& mask = layout.masks[channel];
                out[channel] = channelOf(value, mask.bits, mask.shift, mask.width);
            }
        }
    }
    return true;
}

} // namespace Vorel
