#include "images/BoxBlur.h"
#include "images/Crop.h"
#include "images/ImageCalls.h"
#include "images/ImageDecoding.h"
#include "images/ImageKeys.h"
#include "images/ImageOps.h"
#include "images/ImageWindow.h"
#include "images/Resize.h"

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "renderer/TexturePool.h"

namespace Vorel::ImageCalls {

namespace {

bool givenText(const char* text) {
    return text && *text;
}

// The stored source image, looked up exactly; null when absent or malformed.
const ImageOps::Image* sourceImage(const char* key) {
    if (!givenText(key))
        return nullptr;
    const ImageOps::Image* image = ImageOpsGlobal().find(key);
    return image && isWellFormed(*image) ? image : nullptr;
}

PixelView viewOf(const ImageOps::Image& image) {
    return {image.pixels.data(), image.width, image.height};
}

ImageOps::Image blankImage(int width, int height, bool premultiplied) {
    ImageOps::Image image;
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    image.width = width;
    image.height = height;
    image.premultiplied = premultiplied;
    return image;
}

// Colour textures premultiply on upload unless the pixels already are.
vkr::TextureSemantic colourSemantic(const ImageOps::Image& image) {
    return image.premultiplied ? vkr::TextureSemantic::Premultiplied
                               : vkr::TextureSemantic::Colour;
}

// Uploads first, so that a failing upload leaves the store as it was.
std::string storeAndUpload(const ImageWindow& target, const char* key, const char* fallback,
                           ImageOps::Image image, vkr::TextureSemantic semantic, bool mipmaps) {
    std::string storeKey = normalizeKey(key ? key : fallback);
    target.pool->create_from_rgba(storeKey, image.pixels.data(), image.width, image.height,
                                  mipmaps, semantic);
    ImageOpsGlobal().put(storeKey, std::move(image));
    return storeKey;
}

} // namespace

std::optional<std::string> load(std::uint32_t windowId, const char* path, const char* key,
                                bool mipmaps, int semantic) {
    if (!givenText(path))
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::find(windowId);
    const Assets* assets = TeskGlobal::services().assets;
    std::vector<std::uint8_t> bytes;
    if (!target || !assets || !assets->get(bytes, path) || !target->pool)
        return std::nullopt;
    const std::optional<ImageSize> size = encodedImageSize(bytes);
    if (!size)
        return std::nullopt;
    target->pool->check_size(size->width, size->height);
    std::optional<ImageOps::Image> image = decodeImage(bytes);
    if (!image)
        return std::nullopt;
    const vkr::TextureSemantic upload =
        semantic == 1 ? vkr::TextureSemantic::Data : colourSemantic(*image);
    return storeAndUpload(*target, key, "image", std::move(*image), upload, mipmaps);
}

std::optional<std::string> gradient(std::uint32_t windowId, const char* key,
                                    const GradientRequest& request) {
    if (!request.type || request.width < 1 || request.height < 1 || request.stops.size() < 2)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    const std::optional<GradientGeometry> geometry =
        gradientGeometry(request.type, request.values);
    if (!target || !geometry)
        return std::nullopt;
    target->pool->check_size(request.width, request.height);
    const std::vector<GradientStop> stops = sortedGradientStops(request.stops);
    ImageOps::Image image = blankImage(request.width, request.height, true);
    renderGradient(image.pixels, image.width, image.height, *geometry, stops,
                   gradientSpreadNamed(request.spread));
    const vkr::TextureSemantic upload = colourSemantic(image);
    return storeAndUpload(*target, key, "gradient", std::move(image), upload, request.mipmaps);
}

std::optional<std::string> resize(std::uint32_t windowId, const char* source, const char* key,
                                  int width, int height, bool mipmaps) {
    if (!givenText(source) || width < 1 || height < 1)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    const ImageOps::Image* original = sourceImage(source);
    if (!target || !original)
        return std::nullopt;
    target->pool->check_size(width, height);
    ImageOps::Image image = blankImage(width, height, original->premultiplied);
    resizeBilinear(viewOf(*original), image.pixels, width, height);
    const vkr::TextureSemantic upload = colourSemantic(image);
    return storeAndUpload(*target, key, source, std::move(image), upload, mipmaps);
}

std::optional<std::string> blur(std::uint32_t windowId, const char* source, const char* key,
                                int radius, int passes, bool mipmaps) {
    if (!givenText(source) || radius < 1 || passes < 1)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    const ImageOps::Image* original = sourceImage(source);
    if (!target || !original)
        return std::nullopt;
    target->pool->check_size(original->width, original->height);
    ImageOps::Image image = *original;
    boxBlur(image.pixels, image.width, image.height, radius, passes);
    const vkr::TextureSemantic upload = colourSemantic(image);
    return storeAndUpload(*target, key, source, std::move(image), upload, mipmaps);
}

std::optional<std::string> crop(std::uint32_t windowId, const char* source, const char* key,
                                int x, int y, int width, int height, bool mipmaps) {
    if (!givenText(source) || width < 1 || height < 1)
        return std::nullopt;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    const ImageOps::Image* original = sourceImage(source);
    if (!target || !original)
        return std::nullopt;
    const std::optional<CropRect> rect =
        cropRect(original->width, original->height, x, y, width, height);
    if (!rect)
        return std::nullopt;
    target->pool->check_size(rect->width, rect->height);
    ImageOps::Image image = blankImage(rect->width, rect->height, original->premultiplied);
    cropPixels(viewOf(*original), *rect, image.pixels);
    const vkr::TextureSemantic upload = colourSemantic(image);
    return storeAndUpload(*target, key, source, std::move(image), upload, mipmaps);
}

} // namespace Vorel::ImageCalls
