/*
 * Drives a virtual pointer created for one seat and one output. Each action becomes one or more
 * requests stamped with eventTimeMs(), and a frame request then closes the group so that the
 * compositor handles it as one event. The output size taken at construction serves both to check
 * absolute positions and as the extent sent with them.
 */
#include "tools/input-injector/VirtualPointer.h"

#include "tools/input-injector/EventTime.h"
#include "tools/input-injector/InjectorConnection.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>

#include <stdexcept>
#include <string>

namespace TeskTest {

namespace {

uint32_t evdevButton(PointerButton button) {
    switch (button) {
    case PointerButton::Left:
        return BTN_LEFT;
    case PointerButton::Right:
        return BTN_RIGHT;
    case PointerButton::Middle:
        return BTN_MIDDLE;
    }
    // Reached by a value that matches none of the cases; throwing here means that no request has
    // been sent yet.
    throw std::invalid_argument("unknown pointer button");
}

uint32_t waylandAxis(ScrollAxis axis) {
    return axis == ScrollAxis::Vertical ? WL_POINTER_AXIS_VERTICAL_SCROLL
                                        : WL_POINTER_AXIS_HORIZONTAL_SCROLL;
}

} // namespace

// The size is copied once, so a later change of the output's size does not reach moveTo().
VirtualPointer::VirtualPointer(const InjectorConnection& connection, const InjectorOutput& output)
    : pointer_(zwlr_virtual_pointer_manager_v1_create_virtual_pointer_with_output(
          connection.pointerManager(), connection.seat(), output.output()))
    , width_(static_cast<uint32_t>(output.width()))
    , height_(static_cast<uint32_t>(output.height())) {}

VirtualPointer::~VirtualPointer() {
    zwlr_virtual_pointer_v1_destroy(pointer_);
}

void VirtualPointer::moveTo(int32_t x, int32_t y) {
    // The far edges are exclusive: on a 1920x1080 output x runs from 0 to 1919 and y from 0 to
    // 1079.
    if (x < 0 || y < 0 || static_cast<uint32_t>(x) >= width_ || static_cast<uint32_t>(y) >= height_)
        throw std::out_of_range("position " + std::to_string(x) + "," + std::to_string(y) +
                                " lies outside the output (" + std::to_string(width_) + "x" +
                                std::to_string(height_) + ")");
    // The compositor reads the position as a fraction of the extent passed with it, so 960 of 1920
    // is halfway across.
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, eventTimeMs(), static_cast<uint32_t>(x),
                                            static_cast<uint32_t>(y), width_, height_);
    zwlr_virtual_pointer_v1_frame(pointer_);
}

void VirtualPointer::moveBy(double dx, double dy) {
    // wl_fixed_t has 8 fractional bits: 1.5 is sent as 384, and movement finer than 1/256 is lost.
    zwlr_virtual_pointer_v1_motion(pointer_, eventTimeMs(), wl_fixed_from_double(dx),
                                   wl_fixed_from_double(dy));
    zwlr_virtual_pointer_v1_frame(pointer_);
}

void VirtualPointer::button(PointerButton button, PressAction action) {
    const uint32_t code = evdevButton(button);
    if (action != PressAction::Release)
        sendButton(code, WL_POINTER_BUTTON_STATE_PRESSED);
    if (action != PressAction::Press)
        sendButton(code, WL_POINTER_BUTTON_STATE_RELEASED);
}

void VirtualPointer::sendButton(uint32_t code, uint32_t state) {
    zwlr_virtual_pointer_v1_button(pointer_, eventTimeMs(), code, state);
    // A frame for each change keeps the press and release of a click two separate events.
    zwlr_virtual_pointer_v1_frame(pointer_);
}

void VirtualPointer::scroll(ScrollAxis axis, double amount, std::optional<int32_t> steps) {
    const uint32_t waylandAxisId = waylandAxis(axis);
    const wl_fixed_t value = wl_fixed_from_double(amount);
    // Tests whether steps were given, not their value, so an explicit 0 still takes the discrete
    // request and the wheel source.
    if (steps)
        zwlr_virtual_pointer_v1_axis_discrete(pointer_, eventTimeMs(), waylandAxisId, value,
                                              *steps);
    else
        zwlr_virtual_pointer_v1_axis(pointer_, eventTimeMs(), waylandAxisId, value);
    // wlroots gives the source to the axis of the latest axis request, so
    // the source follows the axis.
    zwlr_virtual_pointer_v1_axis_source(pointer_, steps ? WL_POINTER_AXIS_SOURCE_WHEEL
                                                        : WL_POINTER_AXIS_SOURCE_CONTINUOUS);
    // Closes the axis and its source together as one scroll event.
    zwlr_virtual_pointer_v1_frame(pointer_);
}

} // namespace TeskTest
