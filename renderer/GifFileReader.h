#pragma once

#include "renderer/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct GifFileType;

namespace Vorel {

// A GIF file's first frame read through giflib into RGBA8 at the size of
// the file's canvas: the frame drawn where it stands, its transparent colour
// and the canvas around it transparent black. A frame reaching past the
// canvas is refused, so the work stays within the size checked beforehand.
class GifFileReader {
public:
    static constexpr const char* format = "GIF";

    explicit GifFileReader(std::span<const std::uint8_t> bytes);
    ~GifFileReader();
    GifFileReader(const GifFileReader&) = delete;
    GifFileReader& operator=(const GifFileReader&) = delete;

    static bool recognises(std::span<const std::uint8_t> bytes);
    // The canvas size of the file's screen descriptor.
    std::optional<ImageSize> size() const;
    // Fills `rgba`, width x height x 4 bytes, when the canvas has that size.
    bool decode(std::uint8_t* rgba, ImageSize size);

private:
    static int readBytes(GifFileType* gif, std::uint8_t* into, int count);
    // The transparent colour a graphic control extension gives, if any.
    bool readExtension(int& transparent);
    bool drawFrame(std::uint8_t* rgba, ImageSize size, int transparent);

    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
    GifFileType* gif_ = nullptr;
};

} // namespace Vorel
