/*
 * C entry points that replace the callbacks held in the TeskGlobal tables. Each one publishes the
 * given record, or clears its table when it gets null, and does so inside guardCApi.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "compositor/CallbackTables.h"

namespace {

// Publishes a copy of the record, or clears the table for NULL.
template <typename Record>
void publishOrClear(Tesk::Published<Record>& table, const Record* record) {
    if (record != nullptr) {
        table.publish(*record);
    } else {
        table.clear();
    }
}

} // namespace

void tesk_set_compositor_callbacks(const TeskCompositorCallbacks* callbacks) {
    Tesk::guardCApi([&] {
        publishOrClear(TeskGlobal::compositorCallbacks(), callbacks);
        // Null here unregisters more than this table: the raw, text input and drag callbacks go
        // too and have to be set again afterwards.
        if (callbacks == nullptr) {
            TeskGlobal::rawCallbacks().clear();
            TeskGlobal::textInputCallback().clear();
            TeskGlobal::dragCallback().clear();
        }
    });
}

void tesk_set_raw_callbacks(const TeskRawCallbacks* callbacks) {
    Tesk::guardCApi([&] { publishOrClear(TeskGlobal::rawCallbacks(), callbacks); });
}

void tesk_set_text_input_callback(TeskTextInputCallback callback, void* opaque) {
    Tesk::guardCApi([&] {
        // Callback and opaque pointer are published as one record, so a reader cannot pair a new
        // callback with the old pointer.
        const TeskGlobal::TextInputRegistration registration{callback, opaque};
        publishOrClear(TeskGlobal::textInputCallback(), callback ? &registration : nullptr);
    });
}

void tesk_set_drag_callback(TeskDragCallback callback, void* opaque) {
    Tesk::guardCApi([&] {
        const TeskGlobal::DragRegistration registration{callback, opaque};
        publishOrClear(TeskGlobal::dragCallback(), callback ? &registration : nullptr);
    });
}
