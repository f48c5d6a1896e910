/*
 * Takes a picture of a window, uploads it as a texture and keeps it in the image store under the
 * same key. The picture comes either from the compositor's output capture or from the renderer's
 * swapchain. A swapchain copy arrives only after a frame is presented, so that path requests one,
 * then draws frames and polls until the copy is there or time runs out. It blocks the calling
 * thread meanwhile.
 */
#include "images/ImageCalls.h"
#include "images/ImageOps.h"
#include "images/ImageWindow.h"
#include "images/WindowFrame.h"

#include "app/Engine.h"
#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "compositor/Window.h"
#include "renderer/TexturePool.h"
#include "scripting/Scripting.h"
#include "ui/UiRegistry.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace Vorel::ImageCalls {

namespace {

using std::chrono::steady_clock;

// A presented frame not copied by then is given up; it may still arrive
// and then serves the next call.
constexpr auto captureGiveUp = std::chrono::milliseconds(250);
// Each round sleeps at least this long, so the limit above allows about 250 polls, and fewer when
// forced frames take time.
constexpr auto capturePoll = std::chrono::milliseconds(1);

// Covers the compositor and UI registry that forceFrame dereferences untested. Engine and
// scripting are left out because forceFrame does without them, using time 0 and null modules.
bool canForceFrame(std::uint32_t windowId, const Window& window) {
    const TeskGlobal::Services& services = TeskGlobal::services();
    return window.renderer && window.presentable && window.renderingEnabled &&
           services.compositor && services.uiRegistry &&
           services.compositor->isWindowConfigured(windowId);
}

// A frame drawn and presented as the engine's loop would, whether or not
// the UI changed.
void forceFrame(std::uint32_t windowId, Window& window) {
    const TeskGlobal::Services& services = TeskGlobal::services();
    const double time = services.engine ? services.engine->getTime() : 0.0;
    NativeModules* modules =
        services.scripting ? std::as_const(*services.scripting).nativeModules() : nullptr;
    const std::shared_ptr<UserInterface> ui =
        Tesk::WindowFrame::begin(windowId, window, *services.uiRegistry, modules, time, 1.0);
    // The result is not used: an unchanged UI must be drawn all the same, since without a
    // presented frame there would be nothing to copy.
    ui->prepareAndComputeCombinedHash(time);
    Tesk::WindowFrame::draw(*services.compositor, windowId, window, *ui);
    services.compositor->presentWindow(windowId);
}

// Does not wait: false means that no copy is ready yet, and the image's pixels are then left as
// they were.
bool takeCapture(VulkanRenderer& renderer, ImageOps::Image& image) {
    std::vector<std::uint8_t> pixels;
    if (!renderer.poll_swapchain_capture(pixels, image.width, image.height))
        return false;
    image.pixels.assign(pixels.begin(), pixels.end());
    return true;
}

// The window's next presented frame, drawing frames itself while the
// engine loop waits; a copy left by an earlier call that gave up is taken
// at once.
std::optional<ImageOps::Image> presentedFrame(std::uint32_t windowId) {
    // Compositor, window and renderer are used untested, so this relies on screenshot having found
    // the window through findWithTextures first.
    Tesk::Compositor& compositor = *TeskGlobal::services().compositor;
    Window* window = compositor.getWindow(windowId);
    ImageOps::Image image;
    if (takeCapture(*window->renderer, image))
        return image;
    // A capture already under way serves as well as a new one.
    window->renderer->request_swapchain_capture();
    // Where no frame can be forced below, the redraw asked for here can still bring the copy after
    // this call has given up.
    window->redrawWanted = true;
    const steady_clock::time_point start = steady_clock::now();
    while (true) {
        // Looked up afresh each round: the window may be gone after a forced frame, and the
        // earlier pointer would then dangle.
        window = compositor.getWindow(windowId);
        if (!window || !window->renderer)
            return std::nullopt;
        // Polling comes before the time test, so a copy that arrived during the last sleep is
        // still taken.
        if (takeCapture(*window->renderer, image))
            return image;
        if (steady_clock::now() - start >= captureGiveUp)
            return std::nullopt;
        if (canForceFrame(windowId, *window))
            forceFrame(windowId, *window);
        std::this_thread::sleep_for(capturePoll);
    }
}

// Unlike the swapchain path, this leaves the premultiplied flag at the default of a new image.
std::optional<ImageOps::Image> outputPicture(std::uint32_t windowId, const char* display,
                                             bool cursor) {
    ImageOps::Image image;
    std::vector<std::uint8_t> pixels;
    if (!TeskGlobal::services().compositor->captureOutput(
            windowId, display ? display : "", cursor, pixels, image.width, image.height))
        return std::nullopt;
    image.pixels.assign(pixels.begin(), pixels.end());
    return image;
}

std::optional<ImageOps::Image> picture(std::uint32_t windowId, const char* source,
                                       const char* display, bool cursor) {
    // Names are matched exactly; one that is neither "vulkan" nor "wayland" gives empty, which
    // screenshot reports as false.
    const std::string_view name = source ? source : "wayland";
    if (name == "vulkan") {
        std::optional<ImageOps::Image> frame = presentedFrame(windowId);
        // What the swapchain showed: blended colour, already multiplied.
        if (frame)
            frame->premultiplied = true;
        return frame;
    }
    if (name == "wayland")
        return outputPicture(windowId, display, cursor);
    return std::nullopt;
}

} // namespace

bool screenshot(std::uint32_t windowId, const char* id, const char* source, const char* display,
                bool cursor, bool mipmaps) {
    const std::optional<ImageWindow> target = ImageWindow::findWithTextures(windowId);
    if (!target)
        return false;
    const std::string key = std::string("/ram/screenshot/").append(id ? id : "default");
    std::optional<ImageOps::Image> image = picture(windowId, source, display, cursor);
    // Checked before the upload, which receives only a pointer and two sizes and so has no buffer
    // length to test against.
    if (!image || !isWellFormed(*image))
        return false;
    // The upload has to precede the put below, which moves the pixels away. If it throws, the
    // store is still unchanged. The semantic follows the image's flag, so texture and stored copy
    // are read the same way.
    target->pool->create_from_rgba(key, image->pixels.data(), image->width, image->height,
                                   mipmaps,
                                   image->premultiplied ? vkr::TextureSemantic::Premultiplied
                                                        : vkr::TextureSemantic::Colour);
    ImageOpsGlobal().put(key, std::move(*image));
    return true;
}

} // namespace Vorel::ImageCalls
