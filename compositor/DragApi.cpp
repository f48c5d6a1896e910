/*
 * Starts and cancels drags and registers drop targets for the C API. Drag calls go to the window's
 * Wayland client and fail without one, as for raw windows; drop targets go to the process's
 * registry and need only a window the compositor knows. DragRequest checks and copies the caller's
 * records before a drag starts or a target is stored.
 */
#include "app/CApiGuard.h"
#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/DragRequest.h"
#include "compositor/DropTargetRegistry.h"
#include "compositor/tesk_compositor.h"
#include "platform/wayland/WaylandClient.h"
#include "ui/UiRegistry.h"

#include <memory>
#include <utility>

using Tesk::compositorWith;
using Tesk::guardCApi;

namespace {

WaylandClient* windowClient(uint32_t window) {
    const Tesk::Compositor* compositor = compositorWith(window);
    return compositor ? compositor->getWaylandClient(window) : nullptr;
}

// The window's UI when it holds the element; null otherwise.
std::shared_ptr<Vorel::UserInterface> uiHolding(uint32_t window, int32_t elementId) {
    const Vorel::UiRegistry* registry = TeskGlobal::services().uiRegistry;
    std::shared_ptr<Vorel::UserInterface> ui = registry ? registry->get(window) : nullptr;
    return ui && ui->findElement(elementId) ? ui : nullptr;
}

} // namespace

bool tesk_start_drag(uint32_t window, const TeskDragItem* items, size_t count, uint32_t actions) {
    return guardCApi(false, [&] {
        WaylandClient* client = windowClient(window);
        if (client == nullptr || items == nullptr || count == 0) {
            return false;
        }
        // The payloads are copies handed over by move, so the client does not depend on the
        // caller's arrays; one refused item refuses the whole drag.
        auto payloads = Tesk::DragRequest::items(items, count);
        return payloads && client->start_drag(std::move(*payloads), actions);
    });
}

bool tesk_cancel_drag(uint32_t window) {
    return guardCApi(false, [&] {
        WaylandClient* client = windowClient(window);
        return client != nullptr && client->cancel_drag();
    });
}

// A failed registration changes nothing; the element becomes a hit target
// only once its registration is accepted.
bool tesk_set_drop_target(uint32_t window, int32_t element, const TeskDropTargetOptions* options) {
    return guardCApi(false, [&] {
        // -1 stands for the whole window and needs no UI; ids from 0 up must name an element the
        // window's UI holds now, for a removal as well.
        if (compositorWith(window) == nullptr || element < -1) {
            return false;
        }
        std::shared_ptr<Vorel::UserInterface> ui;
        if (element >= 0 && !(ui = uiHolding(window, element))) {
            return false;
        }
        // Null options unregister, which succeeds also when nothing was registered.
        if (options == nullptr) {
            TeskGlobal::dropTargets().remove(window, element);
            return true;
        }
        auto target = Tesk::DragRequest::dropTarget(element, *options);
        if (!target) {
            return false;
        }
        if (ui) {
            ui->findElement(element)->hitTarget = true;
        }
        TeskGlobal::dropTargets().set(window, std::move(*target));
        return true;
    });
}
