#include "renderer/PngFileReader.h"

#include <png.h>

#include <algorithm>
#include <array>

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
    if (!info_)
        return false;
    rgba_ = rgba;
    size_ = size;
    return readUntilComplete();
}

std::uint32_t PngFileReader::bigEndian(std::size_t at) const {
    return std::uint32_t{bytes_[at]} << 24 | std::uint32_t{bytes_[at + 1]} << 16 |
           std::uint32_t{bytes_[at + 2]} << 8 | bytes_[at + 3];
}

void PngFileReader::infoRead(png_structp png, png_infop) {
    static_cast<PngFileReader*>(png_get_progressive_ptr(png))->prepareRows();
}

void PngFileReader::rowRead(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    static_cast<PngFileReader*>(png_get_progressive_ptr(png))->combineRow(row, number, pass);
}

void PngFileReader::prepareRows() {
    if (png_get_image_width(png_, info_) != static_cast<png_uint_32>(size_.width) ||
        png_get_image_height(png_, info_) != static_cast<png_uint_32>(size_.height))
        png_error(png_, "size differs from the header read before");
    png_set_expand(png_);
    png_set_strip_16(png_);
    png_set_gray_to_rgb(png_);
    png_set_filler(png_, 0xff, PNG_FILLER_AFTER);
    lastPass_ = png_set_interlace_handling(png_) - 1;
    png_read_update_info(png_, info_);
    if (png_get_rowbytes(png_, info_) != static_cast<std::size_t>(size_.width) * 4)
        png_error(png_, "rows are not RGBA8");
}

void PngFileReader::combineRow(const unsigned char* row, png_uint_32 number, int pass) {
    if (number >= static_cast<png_uint_32>(size_.height))
        png_error(png_, "row beyond the image");
    // An interlaced file's passes hand over every row, those a pass leaves
    // out without pixels.
    if (row)
        png_progressive_combine_row(png_, rgba_ + number * static_cast<std::size_t>(size_.width) * 4,
                                    row);
    if (pass == lastPass_ && number + 1 == static_cast<png_uint_32>(size_.height))
        complete_ = true;
}

// Nothing with a destructor lives here, so that libpng's jump back skips
// none. The file goes to libpng in pieces and stops at the last row: a
// stream that goes on after it would otherwise be inflated to its end.
bool PngFileReader::readUntilComplete() {
    if (setjmp(png_jmpbuf(png_)))
        return false;
    // Checksums decide nothing: the decoder before checked neither the
    // chunks' nor the compressed stream's, and files it showed still show.
    png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_option(png_, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // Only the header, palette, transparency and pixel chunks make the
    // pixels; the others are skipped unread, so that no length they claim
    // makes libpng allocate and clear a buffer for them.
    png_set_keep_unknown_chunks(png_, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_progressive_read_fn(png_, this, infoRead, rowRead, nullptr);
    constexpr std::size_t piece = 16 * 1024;
    for (std::size_t at = 0; at < bytes_.size() && !complete_; at += piece)
        png_process_data(png_, info_, const_cast<png_bytep>(bytes_.data() + at),
                         std::min(piece, bytes_.size() - at));
    return complete_;
}

} // namespace Vorel
