#include "compositor/Compositor.h"

#include "app/Debug.h"
#include "app/SteadyClock.h"
#include "platform/wayland/WaylandClient.h"

namespace Tesk {

void Compositor::presentWindow(uint32_t id) {
    presentWindow(id, Vorel::steadyNowMs());
}

void Compositor::presentWindow(uint32_t id, double nowMs) {
    Vorel::Window* window = getWindow(id);
    if (window == nullptr || !window->renderer || !window->presentable ||
        !window->renderingEnabled || !window->needsPresent) {
        return;
    }
    const auto output = getOutput(id);
    if (output && !output->presentationDue(nowMs)) {
        return;
    }
    if (!waylandWindowPresentable(id, *window)) {
        return;
    }
    const Vorel::RendererResult result = window->renderer->render();
    logTransition(*window, result);
    switch (result.kind) {
    case Vorel::RendererResultKind::Success:
        window->needsPresent = false;
        if (output) {
            output->presented(nowMs);
        }
        break;
    case Vorel::RendererResultKind::FatalFailure:
        window->renderingEnabled = false;
        break;
    default:
        // The frame stays pending and goes out on a later call.
        break;
    }
}

bool Compositor::waylandWindowPresentable(uint32_t id, const Vorel::Window& window) const {
    const WaylandClient* client = getWaylandClient(id);
    return (client == nullptr || client->configured()) && window.renderingEnabled;
}

void Compositor::logTransition(Vorel::Window& window, const Vorel::RendererResult& result) const {
    const auto kind = static_cast<int32_t>(result.kind);
    const auto stage = static_cast<int32_t>(result.stage);
    if (!window.lastResultValid || kind != window.lastResultKind ||
        stage != window.lastResultStage) {
        std::ostream& log = Vorel::Debug::stream(Vorel::Debug::Channel::Renderer);
        log << "VulkanRenderer window " << window.id << " transitioned to "
            << Vorel::renderer_result_kind_name(result.kind) << " at "
            << Vorel::renderer_stage_name(result.stage);
        if (!result.message.empty()) {
            log << ": " << result.message;
        }
        log << " (VkResult=" << static_cast<int32_t>(result.result) << ")\n";
    }
    window.lastResultValid = true;
    window.lastResultKind = kind;
    window.lastResultStage = stage;
}

} // namespace Tesk
