/*
 * Draws the first image of an in-memory GIF into a canvas-sized RGBA buffer through giflib. The
 * constructor opens the decoder, which pulls its input through a callback that advances an offset
 * kept in the reader. Decoding then walks the records, picking up the transparent colour from
 * extensions until an image is reached. That walk moves the decoder and the offset forward and
 * nothing rewinds them, so a reader serves one decode.
 */
#include "renderer/GifFileReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Vorel {

namespace {

// An interlaced frame stores every eighth row from the first, then from the
// fifth, every fourth from the third, and every second from the second.
constexpr int interlacedStart[] = {0, 4, 2, 1};
constexpr int interlacedStep[] = {8, 8, 4, 2};

// Without a transparent colour, `transparent` is NO_TRANSPARENT_COLOR, a negative value that no
// pixel index equals.
void colourOf(const ColorMapObject& colours, int index, int transparent, std::uint8_t* out) {
    if (index == transparent) {
        std::memset(out, 0, 4);
        return;
    }
    // An index past the colour map, which a broken file can hold, is black.
    const GifColorType colour =
        index < colours.ColorCount ? colours.Colors[index] : GifColorType{0, 0, 0};
    out[0] = colour.Red;
    out[1] = colour.Green;
    out[2] = colour.Blue;
    out[3] = 255;
}

} // namespace

GifFileReader::GifFileReader(std::span<const std::uint8_t> bytes)
    : bytes_(bytes) {
    int error = 0;
    // giflib reads the header through readBytes during this call, so bytes_ and offset_ must be
    // set by now. A failure leaves gif_ null, which size and decode test for.
    gif_ = DGifOpen(this, readBytes, &error);
}

GifFileReader::~GifFileReader() {
    if (gif_)
        DGifCloseFile(gif_, nullptr);
}

bool GifFileReader::recognises(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 6 &&
           (std::memcmp(bytes.data(), "GIF87a", 6) == 0 ||
            std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

std::optional<ImageSize> GifFileReader::size() const {
    if (!gif_)
        return std::nullopt;
    return ImageSize{gif_->SWidth, gif_->SHeight};
}

bool GifFileReader::decode(std::uint8_t* rgba, ImageSize size) {
    if (!gif_ || gif_->SWidth != size.width || gif_->SHeight != size.height)
        return false;
    int transparent = NO_TRANSPARENT_COLOR;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    while (DGifGetRecordType(gif_, &record) == GIF_OK) {
        if (record == IMAGE_DESC_RECORD_TYPE)
            return DGifGetImageDesc(gif_) == GIF_OK && drawFrame(rgba, size, transparent);
        if (record != EXTENSION_RECORD_TYPE || !readExtension(transparent))
            return false;
    }
    return false;
}

int GifFileReader::readBytes(GifFileType* gif, GifByteType* into, int count) {
    auto* reader = static_cast<GifFileReader*>(gif->UserData);
    // offset_ never passes the end, so the subtraction cannot wrap. With 10 bytes, offset 8 and
    // count 5, two bytes are copied and the short count is returned.
    const std::size_t taken =
        std::min(static_cast<std::size_t>(std::max(count, 0)), reader->bytes_.size() - reader->offset_);
    std::memcpy(into, reader->bytes_.data() + reader->offset_, taken);
    reader->offset_ += taken;
    return static_cast<int>(taken);
}

bool GifFileReader::readExtension(int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif_, &code, &block) != GIF_OK)
        return false;
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control{};
        // The block's first byte is its length and the data follow it. A later control extension
        // replaces the value of an earlier one.
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
    }
    // The remaining sub-blocks must be consumed up to the null end, or the next record type would
    // be read from inside this extension.
    while (block)
        if (DGifGetExtensionNext(gif_, &block) != GIF_OK)
            return false;
    return true;
}

bool GifFileReader::drawFrame(std::uint8_t* rgba, ImageSize size, int transparent) {
    const GifImageDesc& frame = gif_->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
    // On a canvas 10 wide, a frame of width 4 may start at 6 but not at 7. The row writes below
    // rely on these bounds.
    if (!colours || frame.Width < 1 || frame.Height < 1 || frame.Left < 0 || frame.Top < 0 ||
        frame.Left > size.width - frame.Width || frame.Top > size.height - frame.Height)
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * 4;
    // The canvas outside the frame is transparent; the frame's rows write
    // every pixel they cover.
    for (int y = 0; y < size.height; ++y) {
        std::uint8_t* row = rgba + y * rowBytes;
        if (y < frame.Top || y >= frame.Top + frame.Height) {
            std::memset(row, 0, rowBytes);
            continue;
        }
        std::memset(row, 0, static_cast<std::size_t>(frame.Left) * 4);
        const std::size_t right = static_cast<std::size_t>(frame.Left + frame.Width) * 4;
        std::memset(row + right, 0, rowBytes - right);
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const int passes = frame.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = frame.Interlace ? interlacedStart[pass] : 0;
        const int step = frame.Interlace ? interlacedStep[pass] : 1;
        // Lines arrive in stored order and y gives the row each belongs to: an interlaced frame 10
        // high fills rows 0 and 8, then 4, then 2 and 6, then the odd ones.
        for (int y = start; y < frame.Height; y += step) {
            if (DGifGetLine(gif_, line.data(), frame.Width) != GIF_OK)
                return false;
            std::uint8_t* out = rgba + (frame.Top + y) * rowBytes + frame.Left * std::size_t{4};
            for (int x = 0; x < frame.Width; ++x, out += 4)
                colourOf(*colours, line[static_cast<std::size_t>(x)], transparent, out);
        }
    }
    return true;
}

} // namespace Vorel
