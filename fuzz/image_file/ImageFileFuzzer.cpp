// Image files' bytes read as the image store and the particle atlas read
// them. A header's size is positive and is the size decoded; decoded pixels
// are width x height RGBA; a file whose header cannot be read does not
// decode; and the atlas decodes exactly the files the store decodes that fit
// it, to the same pixels, refusing the others as too large with the
// header's size or as unreadable. The PNG and JPEG readers keep the
// promises every reader keeps (ImageReaderChecks.h). Besides, the input
// made into pixels and written by the encoder as PNG, BMP and TGA decodes
// back to exactly those pixels.

#include "FuzzCheck.h"
#include "ImageReaderChecks.h"
#include "effects/ParticleAtlasImage.h"
#include "effects/ParticleAtlasPacker.h"
#include "images/ImageDecoding.h"
#include "images/ImageEncoder.h"
#include "renderer/JpegFileReader.h"
#include "renderer/PngFileReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

using Outcome = Vorel::ParticleAtlasImage::Outcome;

bool fitsTheAtlas(const Vorel::ImageSize& size) {
    const auto largest = static_cast<int>(Vorel::ParticleAtlasPacker::largestImage);
    return size.width <= largest && size.height <= largest;
}

void checkDecoded(const Vorel::ImageSize& header, const Vorel::ImageOps::Image& image) {
    fuzzCheck(image.width == header.width && image.height == header.height,
              "the size decoded is the header's");
    fuzzCheck(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height * 4,
              "decoded pixels are width x height RGBA");
}

void checkAtlasAgrees(const Vorel::ParticleAtlasImage& atlas, const Vorel::ImageSize& header,
                      const std::optional<Vorel::ImageOps::Image>& image) {
    if (!fitsTheAtlas(header)) {
        fuzzCheck(atlas.outcome() == Outcome::TooLarge &&
                      atlas.width() == static_cast<std::uint32_t>(header.width) &&
                      atlas.height() == static_cast<std::uint32_t>(header.height),
                  "the atlas refuses a larger image as too large, with its header's size");
        return;
    }
    fuzzCheck((atlas.outcome() == Outcome::Decoded) == image.has_value(),
              "the atlas decodes the images the store decodes");
    if (!image) {
        fuzzCheck(atlas.outcome() == Outcome::Unreadable, "the atlas finds the others unreadable");
        return;
    }
    fuzzCheck(atlas.width() == static_cast<std::uint32_t>(image->width) &&
                  atlas.height() == static_cast<std::uint32_t>(image->height) &&
                  std::equal(image->pixels.begin(), image->pixels.end(), atlas.pixels()),
              "the atlas decodes the store's size and pixels");
}

// Up to 16 x 16 pixels of any values, alpha included, taken from the input.
void checkWrittenPixelsReadBack(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3)
        return;
    const int width = bytes[0] % 16 + 1;
    const int height = bytes[1] % 16 + 1;
    const std::span<const std::uint8_t> values = bytes.subspan(2);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t at = 0; at < pixels.size(); ++at)
        pixels[at] = values[at % values.size()];
    for (const char* format : {"png", "bmp", "tga"}) {
        const std::optional<std::vector<std::uint8_t>> file =
            Vorel::encodeImage({pixels.data(), width, height}, format, 90);
        fuzzCheck(file.has_value(), "the encoder writes any pixels");
        const std::optional<Vorel::ImageOps::Image> image = Vorel::decodeImage(*file);
        fuzzCheck(image && image->width == width && image->height == height &&
                      std::equal(pixels.begin(), pixels.end(), image->pixels.begin()),
                  "a file the encoder wrote decodes to exactly the pixels written");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    checkWrittenPixelsReadBack(bytes);
    checkImageReader<Vorel::PngFileReader>(bytes);
    checkImageReader<Vorel::JpegFileReader>(bytes);
    const std::optional<Vorel::ImageSize> header = Vorel::encodedImageSize(bytes);
    const Vorel::ParticleAtlasImage atlas = Vorel::ParticleAtlasImage::decode(bytes);
    if (!header) {
        fuzzCheck(!Vorel::decodeImage(bytes), "a file without a readable header does not decode");
        fuzzCheck(atlas.outcome() == Outcome::Unreadable && atlas.pixels() == nullptr,
                  "the atlas finds a file without a readable header unreadable");
        return 0;
    }
    fuzzCheck(header->width >= 1 && header->height >= 1, "a header's size is positive");
    if (static_cast<std::int64_t>(header->width) * header->height > fuzzDecodedPixels) {
        checkAtlasAgrees(atlas, *header, std::nullopt);
        return 0;
    }
    const std::optional<Vorel::ImageOps::Image> image = Vorel::decodeImage(bytes);
    if (image)
        checkDecoded(*header, *image);
    checkAtlasAgrees(atlas, *header, image);
    return 0;
}
