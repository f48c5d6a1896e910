#include "compositor/Compositor.h"

#include "app/Debug.h"
#include "platform/wayland/WaylandClient.h"

namespace Tesk {

namespace {

constexpr int32_t fatalKind = static_cast<int32_t>(Vorel::RendererResultKind::FatalFailure);

std::ostream& compositorLog() {
    return Vorel::Debug::stream(Vorel::Debug::Channel::Compositor);
}

} // namespace

// Every configure resizes the renderer and asks for a frame, changed or not;
// only a change of size is reported.
void Compositor::applyConfigure(uint32_t id, int width, int height) {
    Vorel::Window* window = getWindow(id);
    if (window == nullptr) {
        return;
    }
    const bool changed = width != window->width || height != window->height;
    window->width = width;
    window->height = height;
    if (window->renderer && !isRawWindow(id)) {
        Vorel::VulkanRenderer& renderer = *window->renderer;
        // Lifted first: a resize while recreation is held back would be lost.
        renderer.recreation_suspended = false;
        renderer.update_scale(window->bufferScale, window->fractionalScale);
        renderer.resize(width, height);
        if (window->lastResultKind != fatalKind) {
            window->renderingEnabled = true;
        }
        window->redrawWanted = true;
        if (WaylandClient* client = getWaylandClient(id)) {
            client->request_frame();
            window->framePending = true;
        }
    }
    if (changed) {
        notifyResized(id, width, height);
    }
}

// A toplevel takes the size at once; a layer surface waits for the
// compositor's configure. A size the surface cannot ask for (any size for a
// lock surface, whose output decides) is refused before the renderer is
// told to wait for it.
bool Compositor::resizeWindow(uint32_t id, int width, int height) {
    Vorel::Window* window = getWindow(id);
    if (window == nullptr) {
        return false;
    }
    if (WaylandClient* client = getWaylandClient(id)) {
        if (!client->accepts_size(width, height)) {
            compositorLog() << "[compositor] Window " << id << " cannot take the size " << width
                            << "x" << height << '\n';
            return false;
        }
        if (window->renderer) {
            window->renderer->recreation_suspended = true;
        }
        client->request_resize(width, height);
        width = client->width();
        height = client->height();
        if (client->location() == "xdg-window") {
            applyConfigure(id, width, height);
        }
    } else {
        applyConfigure(id, width, height);
    }
    compositorLog() << "[compositor] Window " << id << " resized to " << width << "x" << height
                    << '\n';
    return true;
}

void Compositor::updateWindowScale(uint32_t id, int bufferScale, float fractionalScale) {
    Vorel::Window* window = getWindow(id);
    if (window == nullptr ||
        (bufferScale == window->bufferScale && fractionalScale == window->fractionalScale)) {
        return;
    }
    window->bufferScale = bufferScale;
    window->fractionalScale = fractionalScale;
    compositorLog() << "[compositor] Window " << id << " scale updated to " << bufferScale
                    << " (buffer) and " << fractionalScale << " (fractional)\n";
    if (window->renderer) {
        window->renderer->update_scale(bufferScale, fractionalScale);
        // A scale can change without a configure (a toplevel moved to
        // another output): the next frame carries the new buffer scale.
        window->redrawWanted = true;
    }
}

} // namespace Tesk
