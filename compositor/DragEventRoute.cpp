/*
 * Turns a drag event into a C record and calls the registered drag callback with it, dropping the
 * event when none is registered.
 */
#include "compositor/DragEventRoute.h"

#include "compositor/CallbackTables.h"
#include "platform/wayland/TeskDrag.h"

namespace Tesk {

void DragEventRoute::operator()(const TeskDrag::Event& event) const {
    const auto registration = TeskGlobal::dragCallback().current();
    if (!registration || registration->callback == nullptr) {
        return;
    }
    TeskDragEvent record{};
    // The text and data pointers borrow from the event, so a callback that keeps them must copy
    // the bytes before it returns.
    record.phase = event.phase.c_str();
    record.windowId = windowId;
    record.elementId = event.elementId;
    record.x = event.x;
    record.y = event.y;
    record.localX = event.localX;
    record.localY = event.localY;
    record.mimeType = event.mimeType.c_str();
    record.data = event.data.empty() ? nullptr : event.data.data();
    record.dataSize = event.data.size();
    record.action = event.action;
    registration->callback(registration->opaque, &record);
}

} // namespace Tesk
