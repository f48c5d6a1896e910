/*
 * Turns a seat's touch callbacks into a list of plain events that a test can compare.
 * setAvailable() takes the device and registers the recorder as the listener's data, and the
 * static callbacks then append to the list as the client dispatches its connection. Recorded
 * events outlive the device, which may go and come back.
 */
#include "tests/support/wayland/InputTouchRecorder.h"

#include <wayland-client.h>

namespace TeskTest {

InputTouchRecorder::~InputTouchRecorder() {
    if (touch_)
        wl_touch_release(touch_);
}

void InputTouchRecorder::setAvailable(wl_seat* seat, bool available) {
    if (available && !touch_) {
        // Static because libwayland keeps the pointer, not a copy. Events without a use here still
        // get empty handlers, since libwayland aborts on a null one.
        static const wl_touch_listener listener{
            .down = onDown,
            .up = onUp,
            .motion = onMotion,
            .frame = [](void*, wl_touch*) {},
            .cancel = onCancel,
            .shape = [](void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {},
            .orientation = [](void*, wl_touch*, int32_t, wl_fixed_t) {},
        };
        touch_ = wl_seat_get_touch(seat);
        wl_touch_add_listener(touch_, &listener, this);
    } else if (!available && touch_) {
        wl_touch_release(touch_);
        touch_ = nullptr;
    }
}

void InputTouchRecorder::onDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface* surface,
                                int32_t id, int32_t x, int32_t y) {
    auto* self = static_cast<InputTouchRecorder*>(data);
    self->surface_ = surface;
    // Wire coordinates are 24.8 fixed point: a raw 2560 is recorded as 10.0.
    self->events_.push_back(
        {TouchEvent::Kind::Down, id, wl_fixed_to_double(x), wl_fixed_to_double(y)});
}

void InputTouchRecorder::onUp(void* data, wl_touch*, uint32_t, uint32_t, int32_t id) {
    static_cast<InputTouchRecorder*>(data)->events_.push_back({TouchEvent::Kind::Up, id, 0, 0});
}

void InputTouchRecorder::onMotion(void* data, wl_touch*, uint32_t, int32_t id, int32_t x,
                                  int32_t y) {
    static_cast<InputTouchRecorder*>(data)->events_.push_back(
        {TouchEvent::Kind::Motion, id, wl_fixed_to_double(x), wl_fixed_to_double(y)});
}

void InputTouchRecorder::onCancel(void* data, wl_touch*) {
    static_cast<InputTouchRecorder*>(data)->events_.push_back({TouchEvent::Kind::Cancel, 0, 0, 0});
}

} // namespace TeskTest
