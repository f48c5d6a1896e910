#include "renderer/PngFileReader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Vorel {

namespace {

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 4> ihdr{'I', 'H', 'D', 'R'};

// libpng reports an error by jumping back to the call that set its jump
// buffer; its warnings are of no use to a reader that wants only pixels.
[[noreturn]] void jumpBack(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

} // namespace

PngFileReader::PngFileReader(std::span<const std::uint8_t> bytes)
    : bytes_(bytes)
    , png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpBack, ignoreWarning)) {
    if (png_)
        info_ = png_create_info_struct(png_);
}

PngFileReader::~PngFileReader() {
    png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

bool PngFileReader::recognises(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= pngSignature.size() &&
           std::equal(pngSignature.begin(), pngSignature.end(), bytes.begin());
}

std::optional<ImageSize> PngFileReader::size() const {
    // Signature, chunk length, "IHDR", width, height, and the header's other
    // five bytes, whose values libpng checks when it decodes.
    constexpr std::size_t headerEnd = 8 + 4 + 4 + 13;
    if (bytes_.size() < headerEnd || bigEndian(8) != 13 ||
        !std::equal(ihdr.begin(), ihdr.end(), bytes_.begin() + 12))
        return std::nullopt;
    const std::uint32_t width = bigEndian(16);
    const std::uint32_t height = bigEndian(20);
    if (width > PNG_UINT_31_MAX || height > PNG_UINT_31_MAX)
        return std::nullopt;
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

bool PngFileReader::decode(std::uint8_t* rgba, ImageSize size) {
    if (!info_ || !readHeader(size))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(size.width) * 4;
    std::vector<unsigned char*> rows(static_cast<std::size_t>(size.height));
    for (std::size_t row = 0; row < rows.size(); ++row)
        rows[row] = rgba + row * rowBytes;
    return readRows(rows.data(), rowBytes);
}

std::uint32_t PngFileReader::bigEndian(std::size_t at) const {
    return std::uint32_t{bytes_[at]} << 24 | std::uint32_t{bytes_[at + 1]} << 16 |
           std::uint32_t{bytes_[at + 2]} << 8 | bytes_[at + 3];
}

void PngFileReader::readBytes(png_structp png, png_bytep into, std::size_t count) {
    auto* reader = static_cast<PngFileReader*>(png_get_io_ptr(png));
    if (count > reader->bytes_.size() - reader->offset_)
        png_error(png, "file ends early");
    std::memcpy(into, reader->bytes_.data() + reader->offset_, count);
    reader->offset_ += count;
}

// Nothing with a destructor lives in the two functions that set the jump
// buffer, so that libpng's jump back skips none.
bool PngFileReader::readHeader(ImageSize size) {
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_set_read_fn(png_, this, readBytes);
    // Checksums decide nothing: the decoder before checked neither the
    // chunks' nor the compressed stream's, and files it showed still show.
    png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Only the header, palette, transparency and pixel chunks make the
    // pixels; the others are skipped unread, so that no length they claim
    // makes libpng allocate and clear a buffer for them.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png_, info_);
    return png_get_image_width(png_, info_) == static_cast<png_uint_32>(size.width) &&
           png_get_image_height(png_, info_) == static_cast<png_uint_32>(size.height);
}

bool PngFileReader::readRows(unsigned char** rows, std::size_t rowBytes) {
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_set_expand(png_);
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != rowBytes)
        return false;
    png_read_image(png_, rows);
    return true;
}

} // namespace Vorel
