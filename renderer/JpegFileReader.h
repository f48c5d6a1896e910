#pragma once

#include "renderer/ImageFile.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Vorel {

// A JPEG file read through libjpeg-turbo into RGBA8, alpha 255. Grey files
// give grey pixels; CMYK and YCCK files are shown the way stb_image, which
// read these files before, showed them: each colour channel times black.
// A file cut short decodes, its missing part filled in by the library, as
// it did before.
class JpegFileReader {
public:
    static constexpr const char* format = "JPEG";

    explicit JpegFileReader(std::span<const std::uint8_t> bytes);
    ~JpegFileReader();
    JpegFileReader(const JpegFileReader&) = delete;
    JpegFileReader& operator=(const JpegFileReader&) = delete;

    // The bytes begin with a JPEG start-of-image marker.
    static bool recognises(std::span<const std::uint8_t> bytes);

    // The header's size; nothing when libjpeg-turbo refuses the header.
    std::optional<ImageSize> size();
    // Fills `rgba`, width x height x 4 bytes, when the header gives that
    // size. False when the file turns out broken.
    bool decode(std::uint8_t* rgba, ImageSize size);

private:
    struct Header {
        ImageSize size;
        bool inked = false;
    };

    std::optional<Header> readHeader();

    std::span<const std::uint8_t> bytes_;
    void* decompressor_;
};

} // namespace Vorel
