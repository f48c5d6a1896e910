/*
 * Splits a window's frame in two: begin sets the time, runs the native modules and hands back the
 * UI, and draw queues that UI once it has been prepared.
 */
#include "images/WindowFrame.h"

#include "compositor/Compositor.h"
#include "compositor/Window.h"
#include "renderer/VulkanRenderer.h"
#include "scripting/NativeModules.h"
#include "ui/UiRegistry.h"

namespace Tesk::WindowFrame {

std::shared_ptr<Vorel::UserInterface> begin(std::uint32_t id, Vorel::Window& window,
                                            Vorel::UiRegistry& registry,
                                            Vorel::NativeModules* modules, double time,
                                            double interpolation) {
    window.renderer->setFrameTime(time);
    if (modules)
        modules->renderBegin(id, time, interpolation);
    return registry.ensure(id, window.width, window.height);
}

void draw(Compositor& compositor, std::uint32_t id, Vorel::Window& window,
          Vorel::UserInterface& ui) {
    ui.drawPrepared(*window.renderer);
    window.needsPresent = true;
    // The draw just queued answers the redraw that was wanted.
    window.redrawWanted = false;
    // A callback that is already pending serves this frame too, so a second one is not requested.
    if (!window.framePending)
        compositor.requestFrame(id);
}

} // namespace Tesk::WindowFrame
