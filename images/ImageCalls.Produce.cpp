/*
 * Each producing call has two stages. A pending function checks its arguments, finds the window
 * and any source, settles the destination key and lets admit refuse a result that would not fit;
 * it then returns a PendingImage whose closure makes the pixels. The closures capture what they
 * read and touch neither the window nor the store, so the pixel work does not depend on the
 * caller's pointers. The plain calls at the end run both stages at once. Bad arguments and absent
 * inputs come back empty, while a size that cannot be taken throws ImageRefused.
 */
#include "images/BoxBlur.h"
#include "images/Crop.h"
#include "images/ImageCalls.h"
#include "images/ImageDecoding.h"
#include "images/ImageKeys.h"
#include "images/ImageOps.h"
#include "images/ImageRefused.h"
#include "images/ImageWindow.h"
#include "images/Resize.h"

#include "app/Logger.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "renderer/TexturePool.h"

#include <stdexcept>

namespace Vorel::ImageCalls {

namespace {

using SharedImage = std::shared_ptr<const ImageOps::Image>;

// Null and the empty string both count as not given; the null test has to come first, before the
// dereference.
bool givenText(const char* text) {
    return text && *text;
}

// The stored source image, looked up exactly; null when absent or malformed.
SharedImage sourceImage(const char* key) {
    if (!givenText(key))
        return nullptr;
    // The shared pointer keeps these pixels alive for the closures below, even if the store drops
    // or replaces the entry meanwhile.
    SharedImage image = ImageOpsGlobal().share(key);
    return image && isWellFormed(*image) ? image : nullptr;
}

// The view borrows the pixels and is given no byte count, so it holds only while the image lives
// and its buffer is not resized.
PixelView viewOf(const ImageOps::Image& image) {
    return {image.pixels.data(), image.width, image.height};
}

// Four zeroed bytes per pixel. The sizes are widened before the product is taken: 40000 by 20000
// pixels need 3,200,000,000 bytes, more than an int holds. Callers pass sizes of at least 1, since
// a negative one would turn into a huge unsigned count.
ImageOps::Image blankImage(int width, int height, bool premultiplied) {
    ImageOps::Image image;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    image.width = width;
    image.height = height;
    image.premultiplied = premultiplied;
    return image;
}

// Rounds up, so that a small amount does not read as nothing: 1 byte gives "1 MiB", 1,048,577
// bytes give "2 MiB", and only 0 gives "0 MiB".
std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// Refuses, before its pixels are made, an image that the window's textures
// could not take or for which the store has no room left.
void admit(const ImageWindow& target, const std::string& key, int width, int height,
           bool mipmaps) {
    try {
        // The pool is used untested, so the caller must bring a window that has one: pendingLoad
        // tests it itself, the others start from findWithTextures.
        target.pool->check_upload(width, height, mipmaps);
    } catch (const std::runtime_error& tooLarge) {
        // Rethrown as ImageRefused, so that callers meet one exception type for both limits, the
        // texture's and the store's.
        throw ImageRefused(tooLarge.what());
    }
    const ImageOps& store = ImageOpsGlobal();
    // Computed in 64 bits from the sizes alone, as no pixels exist yet: 4096 by 4096 gives
    // 67,108,864 bytes, reported as 64 MiB.
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
    if (!store.fits(key, bytes))
        throw ImageRefused("Image " + std::to_string(width) + "x" + std::to_string(height) +
                           " (" + mebibytes(bytes) + ") exceeds the image store's budget of " +
                           mebibytes(store.budget()) + " (" + mebibytes(store.bytesStored()) +
                           " in use)");
}

} // namespace

// Reads the file now but leaves the decoding to the closure. The size comes from the encoded
// bytes, so an oversized image is refused before memory for its pixels is spent.
std::optional<PendingImage> pendingLoad(std::uint32_t windowId, const char* path, const char* key,
                                        bool mipmaps, int semantic) {
    if (!givenText(path))
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::find(windowId);
    const Assets* assets = TeskGlobal::services().assets;
    std::vector<std::uint8_t> bytes;
    // The tests run left to right: assets must be known to exist before get is called, and get
    // fills bytes, which the size reading below needs.
    if (!target || !assets || !assets->get(bytes, path) || !target->pool)
        return std::nullopt;
    // An absent asset gives empty, but a file that is there and yields no size is refused with a
    // text made from its path and bytes.
    const std::optional<ImageSize> size = encodedImageSize(bytes);
    if (!size)
        throw ImageRefused(undecodableImageText(path, bytes));
    // Only a null key takes the default, so loads without a key all aim at the same entry.
    std::string storeKey = normalizeKey(key ? key : "image");
    admit(*target, storeKey, size->width, size->height, mipmaps);
    // Copying the closure then copies a pointer and not the file. This has to follow the last use
    // of bytes, which is moved from here on.
    auto file = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    // Semantic 1 alone sets the flag; other values pass false, as the other producers do. The path
    // is captured as a string because the caller's pointer may not outlive this call.
    return PendingImage(windowId, std::move(storeKey), mipmaps, semantic == 1,
                        [file, path = std::string(path)](std::stop_token) {
                            // A readable size does not prove that the rest of the file decodes, so
                            // failure is still possible here. It is logged and returned as empty,
                            // not thrown.
                            std::optional<ImageOps::Image> image = decodeImage(*file);
                            if (!image)
                                Logger::warn(undecodableImageText(path, *file));
                            return image;
                        });
}

// Needs a type, a size of at least 1 by 1 and two or more stops; a type and values that give no
// geometry also end the call empty.
std::optional<PendingImage> pendingGradient(std::uint32_t windowId, const char* key,
                                            const GradientRequest& request) {
    if (!request.type || request.width < 1 || request.height < 1 || request.stops.size() < 2)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    const std::optional<GradientGeometry> geometry =
        gradientGeometry(request.type, request.values);
    if (!target || !geometry)
        return std::nullopt;
    std::string storeKey = normalizeKey(key ? key : "gradient");
    admit(*target, storeKey, request.width, request.height, request.mipmaps);
    // The request only borrows its strings and spans. Sizes, geometry, spread and sorted stops are
    // therefore worked out now and captured; capturing the request itself would leave pointers
    // that may dangle when the closure runs.
    const GradientSpread spread = gradientSpreadNamed(request.spread);
    return PendingImage(
        windowId, std::move(storeKey), request.mipmaps, false,
        [width = request.width, height = request.height, geometry = *geometry, spread,
         stops = sortedGradientStops(request.stops)](std::stop_token stop) {
            // The flag travels with the image: a later resize or crop of this gradient copies it
            // to its own result.
            ImageOps::Image image = blankImage(width, height, true);
            // The image is returned whether or not a stop was asked for, so the result alone does
            // not tell if rendering was cut short.
            renderGradient(image.pixels, width, height, geometry, stops, spread, stop);
            return std::optional<ImageOps::Image>(std::move(image));
        });
}

std::optional<PendingImage> pendingResize(std::uint32_t windowId, const char* source,
                                          const char* key, int width, int height, bool mipmaps) {
    if (!givenText(source) || width < 1 || height < 1)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    SharedImage original = sourceImage(source);
    if (!target || !original)
        return std::nullopt;
    // A null key derives the destination from the source's name, so the result can take the
    // source's place. The closure still reads the old pixels through original.
    std::string storeKey = normalizeKey(key ? key : source);
    admit(*target, storeKey, width, height, mipmaps);
    return PendingImage(windowId, std::move(storeKey), mipmaps, false,
                        [original, width, height](std::stop_token stop) {
                            // The buffer must have its final size before resizing, as only the
                            // vector and the dimensions are handed over. Scaling does not change
                            // whether colour is multiplied by alpha, so the source's flag is kept.
                            ImageOps::Image image =
                                blankImage(width, height, original->premultiplied);
                            resizeBilinear(viewOf(*original), image.pixels, width, height, stop);
                            return std::optional<ImageOps::Image>(std::move(image));
                        });
}

std::optional<PendingImage> pendingBlur(std::uint32_t windowId, const char* source,
                                        const char* key, int radius, int passes, bool mipmaps) {
    if (!givenText(source) || radius < 1 || passes < 1)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    SharedImage original = sourceImage(source);
    if (!target || !original)
        return std::nullopt;
    std::string storeKey = normalizeKey(key ? key : source);
    // Blurring keeps the dimensions, so the source's own size is what has to fit.
    admit(*target, storeKey, original->width, original->height, mipmaps);
    return PendingImage(
        windowId, std::move(storeKey), mipmaps, false,
        [original, radius, passes](std::stop_token stop) {
            // boxBlur works in place, and the source is const and may be shared with the store, so
            // it gets a full copy.
            ImageOps::Image image = *original;
            // The pass count used is the one boxBlurPassesThatChange works out from the untouched
            // original, not the one requested.
            boxBlur(image.pixels, image.width, image.height, radius,
                    boxBlurPassesThatChange(viewOf(*original), radius, passes), stop);
            return std::optional<ImageOps::Image>(std::move(image));
        });
}

std::optional<PendingImage> pendingCrop(std::uint32_t windowId, const char* source,
                                        const char* key, int x, int y, int width, int height,
                                        bool mipmaps) {
    if (!givenText(source) || width < 1 || height < 1)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    SharedImage original = sourceImage(source);
    if (!target || !original)
        return std::nullopt;
    // From here on the returned rectangle counts, not the requested width and height: admission,
    // buffer and copy all use it, and must keep agreeing or the copy would not match its buffer.
    const std::optional<CropRect> rect =
        cropRect(original->width, original->height, x, y, width, height);
    if (!rect)
        return std::nullopt;
    std::string storeKey = normalizeKey(key ? key : source);
    admit(*target, storeKey, rect->width, rect->height, mipmaps);
    return PendingImage(windowId, std::move(storeKey), mipmaps, false,
                        [original, rect = *rect](std::stop_token) {
                            ImageOps::Image image =
                                blankImage(rect.width, rect.height, original->premultiplied);
                            cropPixels(viewOf(*original), rect, image.pixels);
                            return std::optional<ImageOps::Image>(std::move(image));
                        });
}

namespace {

// An empty pending means the checks failed and stays empty; otherwise produce finishes the work
// and yields the key. Exceptions from either stage pass through.
std::optional<std::string> produced(const std::optional<PendingImage>& pending) {
    return pending ? pending->produce() : std::nullopt;
}

} // namespace

// This call and the four after it add no checks of their own, so a rule changed in a pending
// function holds for both ways of calling.
std::optional<std::string> load(std::uint32_t windowId, const char* path, const char* key,
                                bool mipmaps, int semantic) {
    return produced(pendingLoad(windowId, path, key, mipmaps, semantic));
}

std::optional<std::string> gradient(std::uint32_t windowId, const char* key,
                                    const GradientRequest& request) {
    return produced(pendingGradient(windowId, key, request));
}

std::optional<std::string> resize(std::uint32_t windowId, const char* source, const char* key,
                                  int width, int height, bool mipmaps) {
    return produced(pendingResize(windowId, source, key, width, height, mipmaps));
}

std::optional<std::string> blur(std::uint32_t windowId, const char* source, const char* key,
                                int radius, int passes, bool mipmaps) {
    return produced(pendingBlur(windowId, source, key, radius, passes, mipmaps));
}

std::optional<std::string> crop(std::uint32_t windowId, const char* source, const char* key,
                                int x, int y, int width, int height, bool mipmaps) {
    return produced(pendingCrop(windowId, source, key, x, y, width, height, mipmaps));
}

} // namespace Vorel::ImageCalls
