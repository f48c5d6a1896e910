#include "renderer/ImageFile.h"

#include "renderer/JpegFileReader.h"
#include "renderer/PngFileReader.h"

#include <climits>
#include <utility>

namespace Vorel {

namespace {

// The reader of the file's format given to `read`; nothing for other bytes.
template <class Read>
auto readWith(std::span<const std::uint8_t> bytes, Read read) {
    if (PngFileReader::recognises(bytes)) {
        PngFileReader reader(bytes);
        return read(reader);
    }
    if (JpegFileReader::recognises(bytes)) {
        JpegFileReader reader(bytes);
        return read(reader);
    }
    return decltype(read(std::declval<PngFileReader&>())){};
}

template <class Reader>
std::optional<ImageSize> positiveSize(Reader& reader) {
    const std::optional<ImageSize> size = reader.size();
    if (!size || size->width < 1 || size->height < 1)
        return std::nullopt;
    return size;
}

// Pixel byte counts stay within an int, as for the decoder used before.
bool fitsAnInt(const ImageSize& size) {
    return static_cast<std::int64_t>(size.width) * size.height * 4 <= INT_MAX;
}

} // namespace

std::optional<ImageSize> imageFileSize(std::span<const std::uint8_t> bytes) {
    return readWith(bytes, [](auto& reader) { return positiveSize(reader); });
}

std::optional<DecodedImage> decodeImageFile(std::span<const std::uint8_t> bytes) {
    return readWith(bytes, [](auto& reader) -> std::optional<DecodedImage> {
        const std::optional<ImageSize> size = positiveSize(reader);
        if (!size || !fitsAnInt(*size))
            return std::nullopt;
        DecodedImage image{
            std::vector<std::uint8_t>(static_cast<std::size_t>(size->width) * size->height * 4),
            size->width, size->height};
        if (!reader.decode(image.pixels.data(), *size))
            return std::nullopt;
        return image;
    });
}

} // namespace Vorel
