/*
 * Applies a caller's text-input record to one window. The record is converted to the backend's
 * state, with the cursor rectangle taken from a UI element on request, and then goes to the raw
 * output or to the Wayland client, depending on the kind of window.
 */
#include "app/CApiGuard.h"
#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/TextInputRequest.h"
#include "compositor/tesk_compositor.h"
#include "platform/wayland/WaylandClient.h"
#include "ui/UiRegistry.h"

#include <memory>
#include <utility>

namespace {

std::shared_ptr<Vorel::UserInterface> windowUi(uint32_t window) {
    const Vorel::UiRegistry* registry = TeskGlobal::services().uiRegistry;
    return registry ? registry->get(window) : nullptr;
}

} // namespace

bool tesk_set_text_input(uint32_t window, const TeskTextInputState* state) {
    return Tesk::guardCApi(false, [&] {
        Tesk::Compositor* compositor = Tesk::compositorService();
        if (compositor == nullptr || state == nullptr) {
            return false;
        }
        WaylandClient* client = compositor->getWaylandClient(window);
        const std::shared_ptr<Tesk::PlatformOutput> output = compositor->getOutput(window);
        if (client == nullptr && output == nullptr) {
            return false;
        }
        // The shared pointer keeps the UI alive while the conversion reads it. When there is no
        // UI, the record's own rectangle stays in use.
        const std::shared_ptr<Vorel::UserInterface> ui =
            state->useCursorElement ? windowUi(window) : nullptr;
        TextInputState request = Tesk::TextInputRequest::state(*state, ui.get());
        if (compositor->isRawWindow(window)) {
            return output->setTextInput(std::move(request), state->newFocus);
        }
        return client != nullptr && client->set_text_input(std::move(request), state->newFocus);
    });
}
