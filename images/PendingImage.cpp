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
    if (stop.stop_requested())
        return std::nullopt;
    return image;
}

std::string PendingImage::store(ImageOps::Image image) const {
    if (const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId_)) {
        // Colour textures premultiply on upload unless the pixels already are.
        const vkr::TextureSemantic semantic = dataTexture_ ? vkr::TextureSemantic::Data
                                              : image.premultiplied
                                                  ? vkr::TextureSemantic::Premultiplied
                                                  : vkr::TextureSemantic::Colour;
        target->pool->create_from_rgba(key_, image.pixels.data(), image.width, image.height,
                                       mipmaps_, semantic);
    }
    ImageOpsGlobal().put(key_, std::move(image));
    return key_;
}

std::optional<std::string> PendingImage::produce() const {
    std::optional<ImageOps::Image> image = make({});
    if (!image)
        return std::nullopt;
    return store(std::move(*image));
}

} // namespace Vorel
