/*
 * Carries an image operation from captured parameters to an image stored under its key, with a
 * texture in its window. make runs the maker; store or storeOverFrames then looks the window up
 * again, since it may have closed meanwhile, and fills the texture pool and the global image
 * store. produce chains make and store in one call.
 */
#include "images/PendingImage.h"

#include "images/ImageWindow.h"

#include "renderer/TexturePool.h"

namespace Vorel {

PendingImage::PendingImage(std::uint32_t windowId, std::string key, bool mipmaps,
                           bool dataTexture, Maker maker)
    : windowId_(windowId)
    , key_(std::move(key))
    , mipmaps_(mipmaps)
    , dataTexture_(dataTexture)
    , maker_(std::move(maker)) {}

std::optional<ImageOps::Image> PendingImage::make(std::stop_token stop) const {
    std::optional<ImageOps::Image> image = maker_(stop);
    // Checked after the maker, so even a complete image is dropped if a stop was requested while
    // it was made.
    if (stop.stop_requested())
        return std::nullopt;
    return image;
}

std::string PendingImage::store(ImageOps::Image image) const {
    // The upload must come before put, which moves the image and its pixels away.
    if (const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId_))
        target->pool->create_from_rgba(key_, image.pixels.data(), image.width, image.height,
                                       mipmaps_, semanticOf(image));
    ImageOpsGlobal().put(key_, std::move(image));
    return key_;
}

void PendingImage::storeOverFrames(ImageOps::Image image, Stored stored) const {
    auto shared = std::make_shared<const ImageOps::Image>(std::move(image));
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId_);
    // Without a window the callback runs before this function returns, so callers must be ready
    // for that.
    if (!target) {
        ImageOpsGlobal().put(key_, std::move(shared));
        stored(std::nullopt);
        return;
    }
    // The pixels stay with the image, which the upload keeps until done.
    std::shared_ptr<const std::uint8_t> pixels(shared, shared->pixels.data());
    // The callback copies the key instead of capturing this, so it does not depend on this object
    // still existing. It copies shared rather than moving it, because the other arguments read
    // shared and their evaluation order is unspecified.
    target->pool->stream_from_rgba(
        key_, std::move(pixels), shared->width, shared->height, mipmaps_, semanticOf(*shared),
        [key = key_, shared, stored = std::move(stored)](std::optional<std::string> failure) {
            if (!failure)
                ImageOpsGlobal().put(key, shared);
            stored(std::move(failure));
        });
}

vkr::TextureSemantic PendingImage::semanticOf(const ImageOps::Image& image) const {
    // Colour textures premultiply on upload unless the pixels already are.
    return dataTexture_         ? vkr::TextureSemantic::Data
           : image.premultiplied ? vkr::TextureSemantic::Premultiplied
                                 : vkr::TextureSemantic::Colour;
}

std::optional<std::string> PendingImage::produce() const {
    // An empty stop token never reports a stop, so no image here means the maker gave none.
    std::optional<ImageOps::Image> image = make({});
    if (!image)
        return std::nullopt;
    return store(std::move(*image));
}

} // namespace Vorel
