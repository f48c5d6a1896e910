/*
 * Draws one UI element off screen into a texture of the window's pool and, on request, copies the
 * pixels into the image store. Two sizes run side by side: the logical one sets the coordinate
 * transform, the pixel one, multiplied by the scale, sets the texture. Both are settled and
 * checked before the render target is created. While drawing, the renderer's state is borrowed,
 * and it is handed back at the end of the scope.
 */
#include "images/ImageCalls.h"
#include "images/ImageOps.h"
#include "images/ImageRefused.h"
#include "images/ImageWindow.h"
#include "images/RendererBorrow.h"

#include "app/TeskGlobal.h"
#include "compositor/Window.h"
#include "renderer/CoordinateTransform.h"
#include "renderer/Texture.h"
#include "renderer/TexturePool.h"
#include "ui/RendererUiSurface.h"
#include "ui/UiRegistry.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Vorel::ImageCalls {

namespace {

// Serves for logical units and for pixels alike, so the variable's name has to tell which is
// meant.
struct Size {
    int width = 0;
    int height = 0;
};

// A laid-out extent rounded up; empty when it holds no whole unit or is
// not finite, since no transform maps a zero-sized canvas.
std::optional<int> roundedUp(float extent) {
    // 100.25 gives 101 and 0.25 gives 1, while zero and negative extents give empty.
    const double up = std::ceil(static_cast<double>(extent));
    // The negated comparison also catches NaN, which up < 1.0 would let through. The upper test
    // needs double: as a float the int maximum becomes 2147483648, and that value would pass and
    // overflow the cast.
    if (!(up >= 1.0) || up > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(up);
}

std::optional<Size> logicalSize(const UserInterface::Element& element,
                                const RenderRequest& request) {
    // A request of 200 by 0 falls back to the bounds for both sides, not just for the height.
    if (request.width >= 1 && request.height >= 1)
        return Size{request.width, request.height};
    const std::optional<int> width = roundedUp(element.bounds.size.x);
    const std::optional<int> height = roundedUp(element.bounds.size.y);
    if (!width || !height)
        return std::nullopt;
    return Size{*width, *height};
}

// Empty when the product leaves the range of a texture size.
std::optional<Size> pixelSize(Size logical, int scale) {
    // Widened first, since 1,500,000,000 units at scale 2 overflow an int. Sizes and scale are at
    // least 1 here, so only the upper end needs a test.
    const long long width = static_cast<long long>(logical.width) * scale;
    const long long height = static_cast<long long>(logical.height) * scale;
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max())
        return std::nullopt;
    return Size{static_cast<int>(width), static_cast<int>(height)};
}

// Window 3 and element 12 give "/ram/3:12", so rendering the same element again goes to the same
// key.
std::string defaultKey(std::uint32_t windowId, std::int32_t elementId) {
    return std::string("/ram/")
        .append(std::to_string(windowId))
        .append(":")
        .append(std::to_string(elementId));
}

// Queues the element's draws under `canvas` and renders them into the
// target; the renderer comes back as it was, also when this throws.
bool drawInto(VulkanRenderer& renderer, UserInterface& ui, UserInterface::Element& element,
              bool includeTree, vk::Texture& target, Size canvas) {
    // Spans the canvas, not the texture: at scale 2 a 100 by 50 canvas still fills a 200 by 100
    // target.
    const glm::mat4 canvasToTarget = CoordinateTransform::createLogicalToNDCTransform(
        static_cast<float>(canvas.width), static_cast<float>(canvas.height));
    // Must be built before the override fields are written, as it is their earlier state that has
    // to come back.
    const RendererBorrow borrow(renderer);
    renderer.logical_to_ndc_override_matrix = canvasToTarget;
    renderer.logical_to_ndc_override = true;
    ui.prepareElement(element, 0.0, 1.0f);
    RendererUiSurface surface(renderer);
    // Canvas units: the window's UI scale, which the frame's root matrix
    // applies, is left out.
    if (includeTree)
        ui.drawElement(element, surface, glm::mat4(1.0f), 1.0f, true);
    else
        ui.drawElementSelfOnly(element, surface, glm::mat4(1.0f));
    // What was queued above reaches the target here, still inside the borrow. The matrix is the
    // one set as override, so queuing and rendering agree on the canvas.
    return renderer.render_element_to_texture(target, static_cast<int>(target.width),
                                              static_cast<int>(target.height), glm::vec4(0.0f),
                                              canvasToTarget);
}

std::shared_ptr<UserInterface> uiOf(std::uint32_t windowId) {
    const UiRegistry* registry = TeskGlobal::services().uiRegistry;
    return registry ? registry->get(windowId) : nullptr;
}

} // namespace

bool elementExists(std::uint32_t windowId, std::int32_t elementId) {
    const std::shared_ptr<UserInterface> ui = uiOf(windowId);
    return ui && ui->findElement(elementId);
}

std::optional<std::string> render(std::uint32_t windowId, std::int32_t elementId, const char* key,
                                  const RenderRequest& request) {
    const std::optional<ImageWindow> target = ImageWindow::find(windowId);
    // Held for the whole call, because element is a raw pointer obtained from this UI.
    const std::shared_ptr<UserInterface> ui = target ? uiOf(windowId) : nullptr;
    // Each lookup depends on the one before, so testing element alone also covers a missing window
    // or UI.
    UserInterface::Element* element = ui ? ui->findElement(elementId) : nullptr;
    if (!element)
        return std::nullopt;
    const std::string imageKey = key && *key ? std::string(key) : defaultKey(windowId, elementId);
    const std::optional<Size> logical = logicalSize(*element, request);
    if (!logical || !target->pool)
        return std::nullopt;
    // A buffer scale below 1 counts as 1, which keeps the pixel size from falling to zero.
    const int scale = request.scaling ? std::max(target->window->bufferScale, 1) : 1;
    const std::optional<Size> pixels = pixelSize(*logical, scale);
    if (!pixels)
        return std::nullopt;
    try {
        // Asked before the target is created, so an oversized request is reported as a refusal and
        // leaves the texture under this key alone.
        target->pool->check_size(pixels->width, pixels->height);
    } catch (const std::runtime_error& tooLarge) {
        throw ImageRefused(tooLarge.what());
    }
    VulkanRenderer& renderer = *target->window->renderer;
    vk::Texture* texture = target->pool->create_render_target(
        imageKey, pixels->width, pixels->height, request.mipmaps, renderer.get_color_format());
    if (!texture || !drawInto(renderer, *ui, *element, request.includeTree, *texture, *logical))
        return std::nullopt;
    std::vector<std::uint8_t> texels;
    // A failed read-back is not an error: the texture is already drawn, so the key is returned and
    // only the store goes without a copy.
    if (request.cacheCpu &&
        renderer.read_texture_rgba(*texture, pixels->width, pixels->height, texels)) {
        ImageOps::Image image;
        image.pixels.assign(texels.begin(), texels.end());
        image.width = pixels->width;
        image.height = pixels->height;
        // Blending into the target leaves colour multiplied by alpha, and later readers of the
        // stored copy need to know.
        image.premultiplied = true;
        ImageOpsGlobal().put(imageKey, std::move(image));
    }
    return imageKey;
}

} // namespace Vorel::ImageCalls
