/*
 * Connects a raw window's output to the compositor, the window's UI and the raw callback table.
 * The install step builds the bundle of callbacks, hands it to the output and then turns to the
 * session. The callbacks carry the window's id instead of a pointer to it, so one that fires after
 * the window's record is gone finds null and skips the window. They do hold the compositor by
 * reference, which therefore has to outlive them.
 */
#include "compositor/RawWindowCallbacks.h"

#include "compositor/CallbackTables.h"
#include "compositor/Compositor.h"
#include "compositor/HeldDestruction.h"
#include "compositor/KeyboardHooks.h"
#include "compositor/WindowInputRoute.h"

#include <utility>

namespace Tesk {

namespace {

// The table is fetched at each report, so a newly set one is used from the next report on. Both
// the table and its single entries may be null.
void focusChanged(uint32_t windowId, bool focused) {
    const auto table = TeskGlobal::rawCallbacks().current();
    if (table && table->windowFocusChanged) {
        table->windowFocusChanged(table->opaque, windowId, focused);
    }
}

} // namespace

OutputCallbacks RawWindowCallbacks::make(Compositor& compositor, uint32_t windowId,
                                         Vorel::UiRegistry* registry) {
    OutputCallbacks bundle;
    bundle.input = holdingDestruction(
        compositor, WindowInputRoute(windowId, registry, /*requireRecord=*/false));
    KeyboardHooks keyboard = KeyboardHooks::make(compositor, windowId);
    bundle.key = std::move(keyboard.key);
    bundle.keyRepeat = std::move(keyboard.keyRepeat);
    bundle.text = std::move(keyboard.text);
    bundle.textRepeat = std::move(keyboard.textRepeat);
    bundle.modifiers = std::move(keyboard.modifiers);
    bundle.resize = holdingDestruction(compositor, [&compositor, windowId](int width, int height) {
        compositor.applyConfigure(windowId, width, height);
    });
    bundle.outputState = holdingDestruction(compositor, [&compositor, windowId](bool active) {
        outputState(compositor, windowId, active);
    });
    bundle.focus = holdingDestruction(
        compositor, [windowId](bool focused) { focusChanged(windowId, focused); });
    // Unlike the callbacks above, suspend and redraw are not wrapped in holdingDestruction; they
    // touch only the window's record and its renderer.
    bundle.suspend = [&compositor, windowId] { return suspend(compositor, windowId); };
    bundle.redraw = [&compositor, windowId] {
        if (Vorel::Window* window = compositor.getWindow(windowId)) {
            // Only a mark is set; nothing is drawn inside the callback.
            window->redrawWanted = true;
        }
    };
    return bundle;
}

void RawWindowCallbacks::install(Compositor& compositor, uint32_t windowId,
                                 Vorel::UiRegistry* registry, bool pointerEvents,
                                 uint32_t keyboardInteractivity) {
    const std::shared_ptr<PlatformOutput> output = compositor.getOutput(windowId);
    if (!output) {
        return;
    }
    output->setCallbacks(make(compositor, windowId, registry));
    output->setPointerEvents(pointerEvents);
    output->setKeyboardInteractivity(keyboardInteractivity);
    // This comes after the output's setup, so that focus given by ensureFocus meets the window's
    // own callbacks and keyboard setting.
    if (const auto session = compositor.rawSession.lock()) {
        session->setDisplaysChanged(displaysChanged());
        session->ensureFocus();
    }
}

std::function<void()> RawWindowCallbacks::displaysChanged() {
    // Nothing is captured, so the callback depends on no window and it doesn't matter which
    // window's install set it last.
    return [] {
        const auto table = TeskGlobal::rawCallbacks().current();
        if (table && table->displaysChanged) {
            table->displaysChanged(table->opaque);
        }
    };
}

void RawWindowCallbacks::outputState(Compositor& compositor, uint32_t windowId, bool active) {
    if (Vorel::Window* window = compositor.getWindow(windowId)) {
        if (!active) {
            window->needsPresent = false;
            if (window->renderer) {
                // Dropping the queue releases what its draws keep alive.
                window->renderer->take_draw_state();
            }
        }
        window->redrawWanted = true;
    }
    // The report follows the window's update, so the receiver sees the new state, and it is sent
    // even when the window has no record.
    const auto table = TeskGlobal::rawCallbacks().current();
    if (table && table->windowOutputStateChanged) {
        table->windowOutputStateChanged(table->opaque, windowId, active);
    }
}

bool RawWindowCallbacks::suspend(Compositor& compositor, uint32_t windowId) {
    Vorel::Window* window = compositor.getWindow(windowId);
    if (window == nullptr || !window->renderer) {
        return true;
    }
    const Vorel::RendererResultKind kind = window->renderer->suspend_presentation().kind;
    // A deferred result counts as stopped too; every other kind but success gives false.
    return kind == Vorel::RendererResultKind::Success ||
           kind == Vorel::RendererResultKind::Deferred;
}

} // namespace Tesk
