/*
 * Forwards an input sample to the UI registered for the route's window, dropping it when the
 * registry, the UI or, if required, the window record is missing.
 */
#include "compositor/WindowInputRoute.h"

#include "app/InputSample.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "ui/UiRegistry.h"

#include <memory>

namespace Tesk {

void WindowInputRoute::operator()(const Vorel::InputSample& sample) const {
    if (registry == nullptr) {
        return;
    }
    if (requireRecord) {
        Compositor* compositor = compositorService();
        if (compositor == nullptr || compositor->getWindow(windowId) == nullptr) {
            return;
        }
    }
    // Held for the dispatch: a handler may drop the window's UI.
    const std::shared_ptr<Vorel::UserInterface> ui = registry->get(windowId);
    if (!ui) {
        return;
    }
    // The sample arrives const, so a copy is stamped; the route's id replaces whatever window id
    // the source had set.
    Vorel::InputSample stamped = sample;
    stamped.windowId = windowId;
    ui->input.dispatch(*ui, stamped);
}

} // namespace Tesk
