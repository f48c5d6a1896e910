#pragma once

#include "renderer/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct png_struct_def;
struct png_info_def;

namespace Vorel {

// A PNG file read through libpng into RGBA8 the way stb_image, which read
// these files before, gave them: palettes, grey and transparency expanded,
// 16-bit samples cut to their high byte, opaque alpha where the file has
// none, and no gamma applied.
class PngFileReader {
public:
    static constexpr const char* format = "PNG";

    explicit PngFileReader(std::span<const std::uint8_t> bytes);
    ~PngFileReader();
    PngFileReader(const PngFileReader&) = delete;
    PngFileReader& operator=(const PngFileReader&) = delete;

    // The bytes begin with the PNG signature.
    static bool recognises(std::span<const std::uint8_t> bytes);

    // The size the header chunk gives. libpng reads a file's chunks up to
    // its pixels before it tells the size, so the size is read here from
    // the header chunk alone, which must come first: a header without the
    // pixels still tells its size.
    std::optional<ImageSize> size() const;
    // Fills `rgba`, width x height x 4 bytes, when libpng reads the file at
    // that size. False when the file turns out broken or short. Reading
    // stops at the image's last row: whatever the file holds after it is
    // neither inflated nor checked.
    bool decode(std::uint8_t* rgba, ImageSize size);

private:
    std::uint32_t bigEndian(std::size_t at) const;
    static void infoRead(png_struct_def* png, png_info_def* info);
    static void rowRead(png_struct_def* png, unsigned char* row, std::uint32_t number, int pass);
    void prepareRows();
    void combineRow(const unsigned char* row, std::uint32_t number, int pass);
    bool readUntilComplete();

    std::span<const std::uint8_t> bytes_;
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    std::uint8_t* rgba_ = nullptr;
    ImageSize size_;
    // The pass that delivers the last row: the only one, or the seventh of
    // an interlaced file.
    int lastPass_ = 0;
    bool complete_ = false;
};

} // namespace Vorel
