/*
 * Reads stored images, as a perceptual hash or as encoded bytes, and removes images and textures.
 * Reading by key goes through readable for a checked, shared image and then through hashOf or
 * encodingOf, which need no window. Of the removing calls, destroy clears a store key from both
 * texture pool and store, while unload drops only the texture of a key outside the store's prefix.
 */
#include "images/ImageCalls.h"
#include "images/ImageEncoder.h"
#include "images/ImageKeys.h"
#include "images/ImageOps.h"
#include "images/ImageWindow.h"
#include "images/PerceptualHash.h"

#include "renderer/TexturePool.h"

#include <string_view>

namespace Vorel::ImageCalls {

namespace {

// The closing slash is part of the test, so "/ramp/a" does not count as a store key.
bool hasStorePrefix(std::string_view key) {
    return key.starts_with("/ram/");
}

PixelView pixelsOf(const ImageOps::Image& image) {
    return {image.pixels.data(), image.width, image.height};
}

} // namespace

std::shared_ptr<const ImageOps::Image> readable(std::uint32_t windowId, const char* key) {
    if (!ImageWindow::find(windowId) || !key || !*key)
        return nullptr;
    std::shared_ptr<const ImageOps::Image> image = ImageOpsGlobal().share(key);
    return image && isWellFormed(*image) ? image : nullptr;
}

std::optional<std::string> hashOf(const ImageOps::Image& image, const char* algorithm) {
    const std::optional<std::uint64_t> hash = perceptualHashNamed(pixelsOf(image), algorithm);
    if (!hash)
        return std::nullopt;
    return u64_to_hex(*hash);
}

std::optional<std::vector<std::uint8_t>> encodingOf(const ImageOps::Image& image,
                                                    const char* format, int quality) {
    return encodeImage(pixelsOf(image), format, quality);
}

std::optional<std::string> perceptualHash(std::uint32_t windowId, const char* key,
                                          const char* algorithm) {
    const std::shared_ptr<const ImageOps::Image> image = readable(windowId, key);
    return image ? hashOf(*image, algorithm) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> encode(std::uint32_t windowId, const char* key,
                                                const char* format, int quality) {
    const std::shared_ptr<const ImageOps::Image> image = readable(windowId, key);
    return image ? encodingOf(*image, format, quality) : std::nullopt;
}

// Makes no check of the window or the pixels, so true here does not promise that readable will
// return the image.
bool exists(const char* key) {
    return key && ImageOpsGlobal().find(key);
}

bool destroy(std::uint32_t windowId, const char* key) {
    if (!key || !*key)
        return false;
    // Only store keys: asset paths and other rooted names are not ours.
    const std::string_view given = key;
    // front is valid because an empty key has already been turned away. "/ram/a" and "a" go on to
    // normalizeKey, "/icons/a" stops here.
    if (given.front() == '/' && !hasStorePrefix(given))
        return false;
    const std::string storeKey = normalizeKey(given);
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    if (!target)
        return false;
    // Kept in a variable so that both removals run whatever the other finds; a key with only a
    // texture, or only a stored image, still counts as removed.
    const bool textureRemoved = target->pool->unload(storeKey);
    if (!ImageOpsGlobal().erase(storeKey) && !textureRemoved)
        return false;
    // The window may still be showing the removed texture.
    target->requestRedraw();
    return true;
}

// Store keys are turned away because dropping just their texture would leave the stored image
// behind; destroy handles those. The key is passed on as given, not normalised.
bool unload(std::uint32_t windowId, const char* key) {
    if (!key || !*key || hasStorePrefix(key))
        return false;
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    if (!target || !target->pool->unload(key))
        return false;
    target->requestRedraw();
    return true;
}

} // namespace Vorel::ImageCalls
