/*
 * Runs one outgoing drag at a time, from the held press that starts it to the event that ends it.
 * start checks the press, creates the source and hands the gesture over from the window to the
 * compositor; the source's events then come back through DataDevice and are passed to the window
 * as phases by emit. source_ can outlive running_: a drag whose end the compositor never reports
 * stops running when its device returns, yet its source goes on serving items_ until end destroys
 * it.
 */
#include "platform/wayland/DragSource.h"

#include "platform/wayland/DataDevice.h"
#include "platform/wayland/DragStartRules.h"
#include "platform/wayland/PipeWriter.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

#include <unistd.h>

#include <string>
#include <utility>

bool DragSource::start(WaylandClient& window, DragItems items, uint32_t actions) {
    WaylandSession& session = device_.session();
    wl_data_device_manager* manager = session.globals().data_device_manager;
    WaylandSeat& seat = session.seat();
    const InputSerials& serials = seat.serials();
    if (window.surface() == nullptr || device_.device() == nullptr || manager == nullptr ||
        running_ || serials.pressSurface() != window.surface() || serials.press() == 0 ||
        !DragStartRules::allowsActions(actions, wl_data_device_manager_get_version(manager)) ||
        !DragStartRules::allowsItems(items)) {
        return false;
    }
    // The source an untold drag left is replaced.
    release();
    source_ = wl_data_device_manager_create_data_source(manager);
    if (source_ == nullptr) {
        return false;
    }
    wl_data_source_add_listener(source_, &DataDevice::sourceListener, &device_);
    for (const auto& item : items) {
        wl_data_source_offer(source_, item.first.c_str());
    }
    // From version 3 on, the compositor reports the finish and the chosen action, and expects the
    // source to state its actions before the drag starts.
    const bool told = wl_data_source_get_version(source_) >= WL_DATA_SOURCE_DND_FINISHED_SINCE_VERSION;
    if (told) {
        wl_data_source_set_actions(source_, actions);
    }
    surface_ = window.surface();
    items_ = std::move(items);
    // The drag's state is complete before cancelPress runs the window's hook, so that a cancel or
    // detach made from inside it finds the drag and ends it.
    running_ = true;
    const int32_t touchPressId = serials.touchPressId();
    // At version 3 the holder is Compositor; at version 2 a touchPressId of 0 gives Touch and -1
    // gives Pointer.
    holder_ = told ? Holder::Compositor : touchPressId >= 0 ? Holder::Touch : Holder::Pointer;
    // Without actions every drag copies.
    action_ = told ? 0 : WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY;
    // Copied now so that the drag starts with the serial checked above, whatever the calls below
    // do to the seat.
    const uint32_t press = serials.press();
    cancelPress(window, touchPressId);
    // Compositors send no release or up for a press a drag holds.
    seat.pressTakenByDrag();
    // The window's input hook may have closed it, and its drag with it.
    if (!running_) {
        return false;
    }
    wl_data_device_start_drag(device_.device(), source_, surface_, nullptr, press);
    wl_display_flush(session.globals().display);
    return true;
}

bool DragSource::cancel(const WaylandClient& window) {
    if (!running_ || window.surface() == nullptr || surface_ != window.surface()) {
        return false;
    }
    // The window must be told before end, because emit finds it through surface_, which end
    // clears.
    emit("cancelled");
    end();
    return true;
}

void DragSource::send(const char* mimeType, int fd) const {
    const auto found = items_.find(mimeType == nullptr ? std::string() : std::string(mimeType));
    if (found == items_.end()) {
        close(fd);
        return;
    }
    PipeWriter::send(fd, found->second);
}

void DragSource::action(uint32_t action) {
    // Stored as well as reported, so that the later phases carry the last action chosen.
    action_ = action;
    emit("action");
}

void DragSource::dropPerformed() {
    emit("performed");
}

void DragSource::finished() {
    emit("finished");
    end();
}

void DragSource::cancelled() {
    // A source left serving after its drag already reported finished is only cleaned up here; the
    // window gets no second ending.
    if (running_) {
        emit("cancelled");
    }
    end();
}

void DragSource::deviceReturned(Holder device) {
    if (running_ && holder_ == device) {
        emit("finished");
        // Only the flag is cleared, not the source, items or surface: owns still matches, so late
        // requests for the data are answered.
        running_ = false;
    }
}

void DragSource::detach(wl_surface* surface) {
    // Tests source_ and not running_, so a source left serving after its drag also goes with its
    // window.
    if (source_ != nullptr && surface != nullptr && surface == surface_) {
        end();
    }
}

void DragSource::release() {
    if (source_ != nullptr) {
        end();
    }
}

void DragSource::cancelPress(WaylandClient& window, int32_t touchPressId) {
    if (touchPressId >= 0) {
        window.cancel_input("native-drag", "touch", std::to_string(touchPressId));
    } else {
        window.cancel_input("native-drag", "mouse", "*");
    }
}

void DragSource::emit(const char* phase) const {
    const auto& registry = device_.session().registry();
    // The window is looked up anew for each event rather than kept, so one that is gone or has no
    // hook is skipped.
    WaylandClient* window = registry.client(registry.owner(surface_));
    if (window == nullptr || !window->on_drag_event) {
        return;
    }
    TeskDrag::Event event;
    event.phase = phase;
    event.action = action_;
    window->on_drag_event(event);
}

void DragSource::end() {
    wl_data_source_destroy(source_);
    source_ = nullptr;
    surface_ = nullptr;
    items_.clear();
    // holder_ may keep its old value: it is read only while running_ is set, and start sets both.
    action_ = 0;
    running_ = false;
}
