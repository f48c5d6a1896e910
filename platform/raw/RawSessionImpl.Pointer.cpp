/*
 * Turns libinput pointer events into input samples for the output they belong to. An event first
 * updates the session's one pointer position, then finds its target: the output captured by the
 * device's held buttons, or else the ready output under the pointer. Motion, button and scroll
 * events then take separate paths that end in sample(). A capture lasts from a device's first
 * press to its last release, so a drag keeps its target after the pointer leaves that output.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/FloatNarrowing.h"
#include "platform/raw/RawInputRules.h"
#include "platform/raw/RawOutput.h"

#include <algorithm>

namespace Tesk {

namespace {

// Empty means the event does not carry this axis, which is not the same as a value of zero. Wheel
// values come in v120 units, where one full detent is 120; the other sources use libinput's plain
// scroll value.
std::optional<double> scrollAxis(libinput_event_pointer* pointer, libinput_pointer_axis axis,
                                 RawScrollSource source) {
    if (libinput_event_pointer_has_axis(pointer, axis) == 0) {
        return std::nullopt;
    }
    return source == RawScrollSource::Wheel ? libinput_event_pointer_get_scroll_value_v120(pointer, axis)
                                            : libinput_event_pointer_get_scroll_value(pointer, axis);
}

// Whatever is neither wheel nor finger counts as continuous, so call this for scroll events only.
RawScrollSource scrollSource(libinput_event_type type) {
    return type == LIBINPUT_EVENT_POINTER_SCROLL_WHEEL    ? RawScrollSource::Wheel
           : type == LIBINPUT_EVENT_POINTER_SCROLL_FINGER ? RawScrollSource::Finger
                                                          : RawScrollSource::Continuous;
}

} // namespace

void RawSession::Impl::pointerEvent(Device& device, libinput_event* event) {
    libinput_event_pointer* pointer = libinput_event_get_pointer_event(event);
    const libinput_event_type type = libinput_event_get_type(event);
    if (!movePointer(device, type, pointer)) {
        return;
    }
    // A capture whose output has gone no longer locks, and the event falls back to the pointer
    // position. The target is still null when no ready output lies there.
    std::shared_ptr<Output> target = device.pointerCapture.lock();
    if (!target) {
        target = pointerTarget();
    }
    Vorel::InputSample base;
    base.device = std::string(device.id).append(":mouse");
    base.position = pointerPosition;
    // Microseconds to milliseconds with the fraction kept: 1234567 becomes 1234.567.
    base.timestamp = static_cast<double>(libinput_event_pointer_get_time_usec(pointer)) / 1000.0;
    if (type == LIBINPUT_EVENT_POINTER_MOTION || type == LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE) {
        pointerMoved(target, std::move(base));
    } else if (type == LIBINPUT_EVENT_POINTER_BUTTON) {
        buttonEvent(device, target, libinput_event_pointer_get_button(pointer),
                    libinput_event_pointer_get_button_state(pointer) == LIBINPUT_BUTTON_STATE_PRESSED,
                    std::move(base));
    } else {
        const RawScrollSource source = scrollSource(type);
        for (Vorel::InputSample& scroll : rawScrollSamples(
                 base, source, scrollAxis(pointer, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL, source),
                 scrollAxis(pointer, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL, source))) {
            sample(target, std::move(scroll));
        }
    }
}

// Returns false only for absolute motion from a device mapped to no output, and the event is then
// dropped. Button and scroll events pass through too: they do not move the pointer, but it is
// clamped again and the cursor shown.
bool RawSession::Impl::movePointer(const Device& device, libinput_event_type type,
                                   libinput_event_pointer* pointer) {
    if (type == LIBINPUT_EVENT_POINTER_MOTION) {
        pointerPosition = Point(
            narrowToFloat(static_cast<double>(pointerPosition.x) + libinput_event_pointer_get_dx(pointer)),
            narrowToFloat(static_cast<double>(pointerPosition.y) + libinput_event_pointer_get_dy(pointer)));
    } else if (type == LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE) {
        const std::shared_ptr<Output> output = mapped(device);
        if (!output) {
            return false;
        }
        const OutputMetadata& place = output->metadata_;
        // The device range is scaled to the output's size and then shifted to its place. Halfway
        // across an output 1920 wide at x 1920 gives 960 + 1920 = 2880.
        pointerPosition = Point(
            narrowToFloat(libinput_event_pointer_get_absolute_x_transformed(
                              pointer, static_cast<std::uint32_t>(place.width)) + place.x),
            narrowToFloat(libinput_event_pointer_get_absolute_y_transformed(
                              pointer, static_cast<std::uint32_t>(place.height)) + place.y));
    }
    // Only ready outputs form the layout, so a suspended one offers the pointer no room.
    std::vector<OutputMetadata> layout;
    for (const auto& output : live()) {
        if (output->ready()) {
            layout.push_back(output->metadata_);
        }
    }
    pointerPosition = clampToLayout(pointerPosition, layout);
    cursorVisible = true;
    dirtyCursors();
    return true;
}

std::shared_ptr<RawSession::Impl::Output> RawSession::Impl::pointerTarget() const {
    const auto existing = live();
    const auto found = std::find_if(existing.begin(), existing.end(), [&](const auto& output) {
        return output->ready() && layoutRectContains(output->metadata_, pointerPosition);
    });
    return found != existing.end() ? *found : nullptr;
}

// Other live outputs get a Leave on each motion, whether or not the pointer was over them, so no
// last target has to be remembered. With a null target they all get one. The Leave samples go out
// before the Move.
void RawSession::Impl::pointerMoved(const std::shared_ptr<Output>& target, Vorel::InputSample move) {
    for (const auto& output : live()) {
        if (output != target) {
            Vorel::InputSample leave = move;
            leave.kind = Vorel::InputSample::Leave;
            leave.hasPosition = false;
            sample(output, std::move(leave));
        }
    }
    move.kind = Vorel::InputSample::Move;
    sample(target, std::move(move));
}

void RawSession::Impl::buttonEvent(Device& device, const std::shared_ptr<Output>& target,
                                   std::uint32_t code, bool pressed, Vorel::InputSample button) {
    button.button = rawButtonNumber(code);
    if (pressed) {
        button.kind = Vorel::InputSample::Press;
        // Tested before the insert, so only the first button held sets capture and focus. Press
        // one button over A and a second over B: both go to A until both are up.
        if (device.pressedButtons.empty()) {
            device.pointerCapture = target;
            focus(target);
        }
        device.pressedButtons.insert(code);
        sample(target, std::move(button));
        return;
    }
    button.kind = Vorel::InputSample::Release;
    device.pressedButtons.erase(code);
    sample(target, std::move(button));
    // Cleared after the release is sent, and only when no button of this device remains down.
    if (device.pressedButtons.empty()) {
        device.pointerCapture.reset();
    }
}

} // namespace Tesk
