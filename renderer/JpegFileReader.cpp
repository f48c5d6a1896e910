#include "renderer/JpegFileReader.h"

#include <turbojpeg.h>

#include <cstddef>

namespace Vorel {

namespace {

// The colour channels of an inked pixel, each multiplied by its black
// (inverted, as the files store them), and opaque alpha.
void inksToRgba(std::uint8_t* pixels, std::size_t count) {
    for (std::uint8_t* pixel = pixels; pixel != pixels + count * 4; pixel += 4) {
        const unsigned black = pixel[3];
        for (int channel = 0; channel < 3; ++channel)
            pixel[channel] = static_cast<std::uint8_t>((pixel[channel] * black + 127) / 255);
        pixel[3] = 255;
    }
}

} // namespace

JpegFileReader::JpegFileReader(std::span<const std::uint8_t> bytes)
    : bytes_(bytes)
    , decompressor_(tjInitDecompress()) {}

JpegFileReader::~JpegFileReader() {
    if (decompressor_)
        tjDestroy(decompressor_);
}

bool JpegFileReader::recognises(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8;
}

std::optional<ImageSize> JpegFileReader::size() {
    const std::optional<Header> header = readHeader();
    if (!header)
        return std::nullopt;
    return header->size;
}

bool JpegFileReader::decode(std::uint8_t* rgba, ImageSize size) {
    const std::optional<Header> header = readHeader();
    if (!header || header->size.width != size.width || header->size.height != size.height)
        return false;
    // A warning (a file cut short, stray bytes between markers) still
    // leaves every row written; more than 500 scans is refused, since each
    // scan costs a pass over the whole image.
    if (tjDecompress2(decompressor_, bytes_.data(), bytes_.size(), rgba, size.width, size.width * 4,
                      size.height, header->inked ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(decompressor_) != TJERR_WARNING)
        return false;
    if (header->inked)
        inksToRgba(rgba, static_cast<std::size_t>(size.width) * size.height);
    return true;
}

std::optional<JpegFileReader::Header> JpegFileReader::readHeader() {
    Header header;
    int subsampling = 0;
    int colourSpace = 0;
    if (!decompressor_ ||
        tjDecompressHeader3(decompressor_, bytes_.data(), bytes_.size(), &header.size.width,
                            &header.size.height, &subsampling, &colourSpace) != 0)
        return std::nullopt;
    header.inked = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    return header;
}

} // namespace Vorel
