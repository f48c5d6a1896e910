/*
 * Resolves a window id to the raw pointers an image call needs, afresh on each call. The result
 * owns nothing, so use it at once rather than keep it.
 */
#include "images/ImageWindow.h"

#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "renderer/TexturePool.h"

namespace Vorel {

std::optional<ImageWindow> ImageWindow::find(std::uint32_t windowId) {
    Tesk::Compositor* compositor = TeskGlobal::services().compositor;
    Window* window = compositor ? compositor->getWindow(windowId) : nullptr;
    // The renderer is tested before the return below reads its texture pool.
    if (!window || !window->renderer)
        return std::nullopt;
    return ImageWindow{window, window->renderer->texturePool.get()};
}

std::optional<ImageWindow> ImageWindow::findWithTextures(std::uint32_t windowId) {
    std::optional<ImageWindow> found = find(windowId);
    if (found && !found->pool)
        return std::nullopt;
    return found;
}

void ImageWindow::requestRedraw() const {
    window->redrawWanted = true;
}

} // namespace Vorel
