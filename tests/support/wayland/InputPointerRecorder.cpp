/*
 * Records what a wl_pointer reports. Enter, motion and button events go straight into their
 * histories, while scroll events are collected per axis and turned into scroll entries when the
 * frame event closes the group. The pending axes and source are shared by the axis handlers and
 * reset by each frame. Positions and scroll values are converted from Wayland's fixed-point
 * numbers to doubles.
 */
#include "tests/support/wayland/InputPointerRecorder.h"

#include <wayland-client.h>

namespace TeskTest {

InputPointerRecorder::~InputPointerRecorder() {
    release();
}

// Called with the current capability on every announcement, so true while a pointer is held
// changes nothing.
void InputPointerRecorder::setAvailable(wl_seat* seat, bool available) {
    if (!available) {
        release();
        return;
    }
    if (pointer_)
        return;
    // libwayland aborts on an event whose handler is null. The null axis_value120 is never reached
    // because that event needs seat version 8 and InputRecorder binds at most 7.
    static const wl_pointer_listener listener = {
        .enter = &InputPointerRecorder::onEnter,
        .leave = &InputPointerRecorder::onLeave,
        .motion = &InputPointerRecorder::onMotion,
        .button = &InputPointerRecorder::onButton,
        .axis = &InputPointerRecorder::onAxis,
        .frame = &InputPointerRecorder::onFrame,
        .axis_source = &InputPointerRecorder::onAxisSource,
        .axis_stop = &InputPointerRecorder::onAxisStop,
        .axis_discrete = &InputPointerRecorder::onAxisDiscrete,
        .axis_value120 = nullptr,
    };
    pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer_, &listener, this);
}

// Leaves the recorded events in place, so they can still be read after the device has gone.
void InputPointerRecorder::release() {
    if (pointer_)
        wl_pointer_release(pointer_);
    pointer_ = nullptr;
    inside_ = false;
}

std::optional<PointerPosition> InputPointerRecorder::lastPosition() const {
    if (positions_.empty())
        return std::nullopt;
    return positions_.back();
}

void InputPointerRecorder::onEnter(void* data, wl_pointer*, uint32_t, wl_surface*, int32_t x,
                                   int32_t y) {
    auto* self = static_cast<InputPointerRecorder*>(data);
    self->inside_ = true;
    // Fixed-point values count 1/256 of a unit: x = 2560 is stored as 10.0. The enter position
    // counts as a position too, so lastPosition works before any motion.
    self->positions_.push_back({wl_fixed_to_double(x), wl_fixed_to_double(y)});
}

void InputPointerRecorder::onLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<InputPointerRecorder*>(data)->inside_ = false;
}

void InputPointerRecorder::onMotion(void* data, wl_pointer*, uint32_t, int32_t x, int32_t y) {
    static_cast<InputPointerRecorder*>(data)->positions_.push_back(
        {wl_fixed_to_double(x), wl_fixed_to_double(y)});
}

void InputPointerRecorder::onButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                                    uint32_t state) {
    static_cast<InputPointerRecorder*>(data)->buttons_.push_back(
        {button, state == WL_POINTER_BUTTON_STATE_PRESSED});
}

// Vertical is axis 0 and horizontal is axis 1. Any other number gives null, and the callers drop
// the event.
InputPointerRecorder::PendingAxis* InputPointerRecorder::pendingAxis(uint32_t axis) {
    return axis < std::size(pendingAxes_) ? &pendingAxes_[axis] : nullptr;
}

void InputPointerRecorder::onAxis(void* data, wl_pointer*, uint32_t, uint32_t axis,
                                  wl_fixed_t value) {
    if (PendingAxis* pending = static_cast<InputPointerRecorder*>(data)->pendingAxis(axis)) {
        // Marks the axis for onFrame. A flag is used instead of testing the value, so an axis
        // event with value 0 is still recorded.
        pending->moved = true;
        pending->value = wl_fixed_to_double(value);
    }
}

void InputPointerRecorder::onAxisDiscrete(void* data, wl_pointer*, uint32_t axis,
                                          int32_t discrete) {
    // Doesn't set moved: a discrete step only adds detail to an axis event in the same frame and
    // makes no entry alone.
    if (PendingAxis* pending = static_cast<InputPointerRecorder*>(data)->pendingAxis(axis))
        pending->discrete = discrete;
}

void InputPointerRecorder::onAxisSource(void* data, wl_pointer*, uint32_t source) {
    static_cast<InputPointerRecorder*>(data)->pendingSource_ = source;
}

void InputPointerRecorder::onAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}

// One frame can add up to two entries, vertical first, both with the frame's source. Discrete 1
// and value 3840 on axis 0 from source 0 become axis 0, value 15.0, discrete 1, source 0.
void InputPointerRecorder::onFrame(void* data, wl_pointer*) {
    auto* self = static_cast<InputPointerRecorder*>(data);
    for (uint32_t axis = 0; axis < std::size(self->pendingAxes_); ++axis) {
        const PendingAxis& pending = self->pendingAxes_[axis];
        if (pending.moved)
            self->scrolls_.push_back({axis, pending.value, pending.discrete, self->pendingSource_});
        // Resetting every axis, moved or not, keeps a discrete step from leaking into the next
        // frame. The entry above has already copied the values.
        self->pendingAxes_[axis] = {};
    }
    self->pendingSource_ = 0;
}

} // namespace TeskTest
