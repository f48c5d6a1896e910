/*
 * Decides whether a window may be drawn now, renders it and turns the renderer's result into
 * window state. Wayland and raw windows pass the same first checks in presentWindow; raw ones then
 * go through presentRawWindow, which adds the cursor, a back-off after failures and frame timing.
 * Both end in applyPresentResult, where only a success clears needsPresent, so a frame that was
 * not shown stays pending for a later call.
 */
#include "compositor/Compositor.h"

#include "app/Debug.h"
#include "platform/wayland/WaylandClient.h"

#include <utility>

namespace Tesk {

namespace {

using Kind = Vorel::RendererResultKind;

// A frame that did not reach the display is drawn again in a new pass: what
// it had queued may have gone with a rebuilt swapchain or device, and a
// success that repaired them (a recreated swapchain, a recovered device)
// still showed nothing. It stays pending until a frame goes out.
Vorel::RendererResult unlessPresented(Vorel::Window& window, Vorel::RendererResult result) {
    if (!window.renderer->redraw_needed()) {
        return result;
    }
    window.redrawWanted = true;
    // Only a success is turned into Deferred. A failure keeps its own kind and message, so the log
    // still tells the cause.
    if (result.kind == Kind::Success) {
        result = {Kind::Deferred, result.stage, VK_SUCCESS,
                  "presentation resources recovered; frame remains pending"};
    }
    return result;
}

// A raw output renders again once its presentation resources are back.
Vorel::RendererResult renderRaw(Vorel::Window& window) {
    Vorel::VulkanRenderer& renderer = *window.renderer;
    Vorel::RendererResult result;
    if (renderer.can_render()) {
        result = renderer.render();
    } else {
        result = renderer.resume_presentation(window.width, window.height);
        // A deferred resume is still followed by a render attempt; a failure of another kind is
        // returned as it is.
        if (result.kind == Kind::Success || result.kind == Kind::Deferred) {
            result = renderer.render();
        }
    }
    return unlessPresented(window, result);
}

} // namespace

void Compositor::presentWindow(uint32_t id) {
    presentWindow(id, steadyClock());
}

void Compositor::presentWindow(uint32_t id, double nowMs) {
    Vorel::Window* window = getWindow(id);
    // needsPresent is checked along with the rest, so calling this for a window with nothing new
    // to show has no effect.
    if (window == nullptr || !window->renderer || !window->presentable ||
        !window->renderingEnabled || !window->needsPresent) {
        return;
    }
    const auto output = getOutput(id);
    // The output sets the pace. It gets the same nowMs again in presented after a success, so both
    // calls work from one clock reading.
    if (output && !output->presentationDue(nowMs)) {
        return;
    }
    if (isRawWindow(id)) {
        presentRawWindow(id, *window, output, nowMs);
        return;
    }
    if (!waylandWindowPresentable(id, *window) || lockFirstFrames.holdsBack(id, steadyClock())) {
        return;
    }
    const Vorel::RendererResult result =
        unlessPresented(*window, window->renderer->render());
    applyPresentResult(*window, output, result, nowMs);
    // Last: whoever waits for a lock window's first frame may destroy it.
    lockFirstFrames.record(id, result, steadyClock());
}

void Compositor::presentRawWindow(uint32_t id, Vorel::Window& window,
                                  const std::shared_ptr<PlatformOutput>& output, double nowMs) {
    if (const auto raw = rawSession.lock()) {
        // The cursor is handled ahead of the back-off check, so it is still updated while failed
        // frames are being held back.
        raw->drawCursor(output, *window.renderer);
    }
    if (rawBackOff.waiting(id, steadyClock()) || !waylandWindowPresentable(id, window)) {
        return;
    }
    const bool timing = Vorel::Debug::is_channel_enabled(Vorel::Debug::Channel::Compositor);
    const double renderStartMs = timing ? steadyClock() : 0.0;
    const bool success = applyPresentResult(window, output, renderRaw(window), nowMs);
    if (timing) {
        recordRawFrameTiming(id, success, nowMs, renderStartMs, steadyClock());
    }
    if (success) {
        // A success ends the back-off. A fatal failure has already switched renderingEnabled off
        // in applyPresentResult and starts no wait, because no retry follows while rendering is
        // off.
        rawBackOff.succeeded(id);
    } else if (window.renderingEnabled) {
        rawBackOff.failed(id, steadyClock());
    }
}

bool Compositor::applyPresentResult(Vorel::Window& window,
                                    const std::shared_ptr<PlatformOutput>& output,
                                    const Vorel::RendererResult& result, double nowMs) {
    // Runs first, while the window still holds the previous result to compare with.
    logTransition(window, result);
    switch (result.kind) {
    case Kind::Success:
        window.needsPresent = false;
        if (output) {
            output->presented(nowMs);
        }
        return true;
    case Kind::FatalFailure:
        window.renderingEnabled = false;
        return false;
    default:
        // The frame stays pending and goes out on a later call.
        return false;
    }
}

bool Compositor::waylandWindowPresentable(uint32_t id, const Vorel::Window& window) const {
    const WaylandClient* client = getWaylandClient(id);
    // A window without a Wayland client, such as a raw one, depends on renderingEnabled alone.
    return (client == nullptr || client->presentable()) && window.renderingEnabled;
}

void Compositor::logTransition(Vorel::Window& window, const Vorel::RendererResult& result) const {
    const auto kind = static_cast<int32_t>(result.kind);
    const auto stage = static_cast<int32_t>(result.stage);
    // Only a change of kind or stage is logged, so a window that fails at the same stage on 100
    // frames in a row writes one line. A new message or VkResult alone is not reported.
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

void Compositor::recordRawFrameTiming(uint32_t id, bool success, double presentStartMs,
                                      double renderStartMs, double renderEndMs) {
    // The first frame of a window creates its entry; eraseWindowEntries removes it with the
    // window.
    RawFrameTiming& timing = rawFrameTimings[id];
    timing.record(success, presentStartMs, renderStartMs, renderEndMs);
    if (!timing.periodComplete(renderEndMs)) {
        return;
    }
    const auto output = getOutput(id);
    // A window whose output is gone is reported with empty metadata, and the period starts over
    // either way.
    timing.reportAndRestart(Vorel::Debug::stream(Vorel::Debug::Channel::Compositor), id,
                            output ? output->metadata() : OutputMetadata{}, renderEndMs);
}

std::optional<RawBackOff::Entry> Compositor::rawPresentBackOff(uint32_t id) const {
    return rawBackOff.entry(id);
}

void Compositor::watchLockFirstFrame(uint32_t id) {
    lockFirstFrames.watch(id);
}

void Compositor::awaitLockFirstFrame(uint32_t id, LockFirstFrames::Outcome outcome) {
    // The outcome is called at once for a missing window, which includes any window while the
    // compositor is closing. Otherwise it is handed on to lockFirstFrames.
    if (!windowExists(id)) {
        outcome("Window does not exist");
        return;
    }
    lockFirstFrames.await(id, std::move(outcome));
}

} // namespace Tesk
