/*
 * Picks a reader for an image file by asking each format in a fixed order, then uses it to get the
 * size or the pixels. The first reader that recognises the bytes decides the outcome: when it
 * fails, later ones are not tried. Both public reading functions go through the same selection and
 * size check, so they agree on the format and on what counts as a usable size.
 */
#include "renderer/ImageFile.h"

#include "renderer/BmpFileReader.h"
#include "renderer/GifFileReader.h"
#include "renderer/JpegFileReader.h"
#include "renderer/PngFileReader.h"
#include "renderer/PnmFileReader.h"
#include "renderer/TgaFileReader.h"

#include <climits>
#include <utility>

namespace Vorel {

namespace {

// The readers, asked in this order: TGA, which has no signature, last.
template <class... Readers>
struct ReaderList {
    // `read` given the reader of the file's format; `otherwise` when none
    // recognises the file.
    template <class Read, class Otherwise>
    static auto readWith(std::span<const std::uint8_t> bytes, Read read, Otherwise otherwise) {
        return first<Readers...>(bytes, read, otherwise);
    }

    // The name of the file's format; null when none recognises it.
    static const char* formatOf(std::span<const std::uint8_t> bytes) {
        // The fold runs left to right and stops asking once a name is found, which keeps the order
        // the same as in readWith.
        const char* found = nullptr;
        ((found = found ? found : Readers::recognises(bytes) ? Readers::format : nullptr), ...);
        return found;
    }

private:
    template <class Reader, class... Others, class Read, class Otherwise>
    static auto first(std::span<const std::uint8_t> bytes, Read read, Otherwise otherwise) {
        if (Reader::recognises(bytes)) {
            // The reader lives only for this call, so the result of `read` must not refer to it.
            Reader reader(bytes);
            return read(reader);
        }
        // The recursion ends at compile time, since `first` cannot be instantiated without a
        // reader. `read` and `otherwise` must return the same type for the deduced return type to
        // hold.
        if constexpr (sizeof...(Others) > 0)
            return first<Others...>(bytes, read, otherwise);
        else
            return otherwise();
    }
};

using ImageReaders = ReaderList<PngFileReader, JpegFileReader, GifFileReader, BmpFileReader,
                                PnmFileReader, TgaFileReader>;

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
    return ImageReaders::readWith(
        bytes, [](auto& reader) { return positiveSize(reader); },
        [] { return std::optional<ImageSize>(); });
}

std::optional<DecodedImage> decodeImageFile(std::span<const std::uint8_t> bytes) {
    return ImageReaders::readWith(
        bytes,
        [](auto& reader) -> std::optional<DecodedImage> {
            const std::optional<ImageSize> size = positiveSize(reader);
            if (!size || !fitsAnInt(*size))
                return std::nullopt;
            // The width is widened first, so the product is computed as std::size_t. A 100 x 50
            // image takes 20000 bytes.
            DecodedImage image{PixelBytes(static_cast<std::size_t>(size->width) * size->height * 4),
                               size->width, size->height};
            if (!reader.decode(image.pixels.data(), *size))
                return std::nullopt;
            return image;
        },
        [] { return std::optional<DecodedImage>(); });
}

std::string undecodableImageReason(std::span<const std::uint8_t> bytes) {
    // This only checks which format is recognised and decodes nothing, so it would call an intact
    // file broken too. Ask it only after decoding has failed.
    if (const char* format = ImageReaders::formatOf(bytes))
        return std::string("a broken ") + format + " file";
    return "not a PNG, JPEG, GIF, BMP, TGA or PNM file";
}

} // namespace Vorel
