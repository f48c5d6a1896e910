// libinput's events, their kinds and the key, pointer, scroll and touch
// accessors the product reads.

#include "tools/raw-seat/EntryPointExport.h"
#include "tools/raw-seat/InputContext.h"
#include "tools/raw-seat/Seat.h"

namespace {

// libinput's degrees per wheel notch, which its scroll value of a wheel
// event is given in.
constexpr double wheelNotchDegrees = 15.0;
// Wheel scrolling is stored in units of 120 per notch, so 30 is a quarter of a notch.
constexpr double v120PerNotch = 120.0;

// Relies on libinput numbering its pointer events in one run from motion to continuous scroll. The
// legacy axis event lies inside that run and counts as a pointer event.
bool isPointer(libinput_event_type type) {
    return type >= LIBINPUT_EVENT_POINTER_MOTION && type <= LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS;
}

// The touch events also form one run: down, up, motion, cancel, frame.
bool isTouch(libinput_event_type type) {
    return type >= LIBINPUT_EVENT_TOUCH_DOWN && type <= LIBINPUT_EVENT_TOUCH_FRAME;
}

// Leaves out the legacy LIBINPUT_EVENT_POINTER_AXIS, which has accessors of its own;
// libinput_event_pointer_has_axis adds it back.
bool isScroll(libinput_event_type type) {
    return type == LIBINPUT_EVENT_POINTER_SCROLL_WHEEL ||
           type == LIBINPUT_EVENT_POINTER_SCROLL_FINGER ||
           type == LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS;
}

// An empty value means the event does not concern that axis, which differs from a value of 0. The
// reference points into the event and lasts no longer than it.
const std::optional<double>& axisValue(const libinput_event* event, libinput_pointer_axis axis) {
    return axis == LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL ? event->data.horizontal
                                                           : event->data.vertical;
}

// Whole milliseconds, remainder dropped: 1234567 microseconds give 1234. The 32-bit result wraps
// after about 49.7 days.
uint32_t milliseconds(const libinput_event* event) {
    return static_cast<uint32_t>(event->data.timeUsec / 1000);
}

// The result is the same event under a more specific type, not a new object, so it must not be
// destroyed on its own. Callers test event themselves as well, because their matches argument
// reads event->type before this function runs.
template <typename Specific>
Specific* asKind(libinput_event* event, bool matches) {
    return event && matches ? static_cast<Specific*>(event) : nullptr;
}

} // namespace

extern "C" {

// Also gives up the event's device reference. For a removed device that may be the last one, so
// device pointers taken from the event need libinput_device_ref to outlive it.
TESK_RAW_SEAT_EXPORT void libinput_event_destroy(libinput_event* event) {
    if (!event)
        return;
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    TeskRawSeat::destroyEvent(event);
}

TESK_RAW_SEAT_EXPORT libinput_event_type libinput_event_get_type(libinput_event* event) {
    return event->type;
}

TESK_RAW_SEAT_EXPORT libinput* libinput_event_get_context(libinput_event* event) {
    return event->context;
}

// Adds no reference: the pointer is borrowed from the event.
TESK_RAW_SEAT_EXPORT libinput_device* libinput_event_get_device(libinput_event* event) {
    return event->device;
}

// Null for an event of another kind, so callers may use the result as the test of the kind. The
// three conversions below work the same way.
TESK_RAW_SEAT_EXPORT libinput_event_pointer* libinput_event_get_pointer_event(libinput_event* event) {
    return asKind<libinput_event_pointer>(event, event && isPointer(event->type));
}

TESK_RAW_SEAT_EXPORT libinput_event_keyboard* libinput_event_get_keyboard_event(libinput_event* event) {
    return asKind<libinput_event_keyboard>(event, event && event->type == LIBINPUT_EVENT_KEYBOARD_KEY);
}

TESK_RAW_SEAT_EXPORT libinput_event_touch* libinput_event_get_touch_event(libinput_event* event) {
    return asKind<libinput_event_touch>(event, event && isTouch(event->type));
}

TESK_RAW_SEAT_EXPORT libinput_event_device_notify* libinput_event_get_device_notify_event(
    libinput_event* event) {
    return asKind<libinput_event_device_notify>(
        event, event && (event->type == LIBINPUT_EVENT_DEVICE_ADDED ||
                         event->type == LIBINPUT_EVENT_DEVICE_REMOVED));
}

// The stand-in never makes these kinds of events.
TESK_RAW_SEAT_EXPORT libinput_event_gesture* libinput_event_get_gesture_event(libinput_event*) {
    return nullptr;
}

TESK_RAW_SEAT_EXPORT libinput_event_tablet_tool* libinput_event_get_tablet_tool_event(libinput_event*) {
    return nullptr;
}

TESK_RAW_SEAT_EXPORT libinput_event_tablet_pad* libinput_event_get_tablet_pad_event(libinput_event*) {
    return nullptr;
}

TESK_RAW_SEAT_EXPORT libinput_event_switch* libinput_event_get_switch_event(libinput_event*) {
    return nullptr;
}

// The way back from the specific type: the same object again, still with one owner. The pointer,
// touch and device versions do likewise.
TESK_RAW_SEAT_EXPORT libinput_event* libinput_event_keyboard_get_base_event(libinput_event_keyboard* event) {
    return event;
}

TESK_RAW_SEAT_EXPORT libinput_event* libinput_event_pointer_get_base_event(libinput_event_pointer* event) {
    return event;
}

TESK_RAW_SEAT_EXPORT libinput_event* libinput_event_touch_get_base_event(libinput_event_touch* event) {
    return event;
}

TESK_RAW_SEAT_EXPORT libinput_event* libinput_event_device_notify_get_base_event(
    libinput_event_device_notify* event) {
    return event;
}

TESK_RAW_SEAT_EXPORT uint32_t libinput_event_keyboard_get_time(libinput_event_keyboard* event) {
    return milliseconds(event);
}

TESK_RAW_SEAT_EXPORT uint64_t libinput_event_keyboard_get_time_usec(libinput_event_keyboard* event) {
    return event->data.timeUsec;
}

// Keys and buttons share the code field, and only the event type tells which is meant. The pressed
// flag is shared in the same way.
TESK_RAW_SEAT_EXPORT uint32_t libinput_event_keyboard_get_key(libinput_event_keyboard* event) {
    return event->data.code;
}

TESK_RAW_SEAT_EXPORT libinput_key_state libinput_event_keyboard_get_key_state(libinput_event_keyboard* event) {
    return event->data.pressed ? LIBINPUT_KEY_STATE_PRESSED : LIBINPUT_KEY_STATE_RELEASED;
}

TESK_RAW_SEAT_EXPORT uint32_t libinput_event_pointer_get_time(libinput_event_pointer* event) {
    return milliseconds(event);
}

TESK_RAW_SEAT_EXPORT uint64_t libinput_event_pointer_get_time_usec(libinput_event_pointer* event) {
    return event->data.timeUsec;
}

// The type is not checked here or in the other plain getters: they return whatever the event data
// holds, so the caller must know the kind first.
TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_dx(libinput_event_pointer* event) {
    return event->data.dx;
}

TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_dy(libinput_event_pointer* event) {
    return event->data.dy;
}

// No acceleration: the unaccelerated deltas are the deltas.
TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_dx_unaccelerated(libinput_event_pointer* event) {
    return event->data.dx;
}

TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_dy_unaccelerated(libinput_event_pointer* event) {
    return event->data.dy;
}

// Positions are stored as a fraction of the range and scaled on request: x = 0.25 with width 1920
// gives 480. The height and the touch positions are handled alike.
TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_absolute_x_transformed(libinput_event_pointer* event,
                                                                            uint32_t width) {
    return event->data.x * width;
}

TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_absolute_y_transformed(libinput_event_pointer* event,
                                                                            uint32_t height) {
    return event->data.y * height;
}

TESK_RAW_SEAT_EXPORT uint32_t libinput_event_pointer_get_button(libinput_event_pointer* event) {
    return event->data.code;
}

TESK_RAW_SEAT_EXPORT libinput_button_state libinput_event_pointer_get_button_state(
    libinput_event_pointer* event) {
    return event->data.pressed ? LIBINPUT_BUTTON_STATE_PRESSED : LIBINPUT_BUTTON_STATE_RELEASED;
}

// Gives 1 for an axis that is present with value 0, which is how libinput marks the end of finger
// scrolling. Callers should ask this first, since the value getters return 0 for an absent axis
// too.
TESK_RAW_SEAT_EXPORT int libinput_event_pointer_has_axis(libinput_event_pointer* event,
                                                       libinput_pointer_axis axis) {
    const bool scrolls = isScroll(event->type) || event->type == LIBINPUT_EVENT_POINTER_AXIS;
    return scrolls && axisValue(event, axis).has_value() ? 1 : 0;
}

// The legacy axis event's accessors.
TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_axis_value(libinput_event_pointer* event,
                                                                libinput_pointer_axis axis) {
    if (event->type != LIBINPUT_EVENT_POINTER_AXIS)
        return 0.0;
    const double value = axisValue(event, axis).value_or(0.0);
    // A wheel's stored units become degrees: -240 / 120 * 15 = -30, two notches back. Other
    // sources are passed on unscaled.
    if (event->data.axisSource == LIBINPUT_POINTER_AXIS_SOURCE_WHEEL)
        return value / v120PerNotch * wheelNotchDegrees;
    return value;
}

// Counts wheel notches: 240 gives 2, and 60 from a finer wheel gives 0.5. Finger and continuous
// sources have no notches and give 0.
TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_axis_value_discrete(libinput_event_pointer* event,
                                                                         libinput_pointer_axis axis) {
    if (event->type != LIBINPUT_EVENT_POINTER_AXIS ||
        event->data.axisSource != LIBINPUT_POINTER_AXIS_SOURCE_WHEEL)
        return 0.0;
    return axisValue(event, axis).value_or(0.0) / v120PerNotch;
}

TESK_RAW_SEAT_EXPORT libinput_pointer_axis_source libinput_event_pointer_get_axis_source(
    libinput_event_pointer* event) {
    return event->data.axisSource;
}

TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_scroll_value(libinput_event_pointer* event,
                                                                  libinput_pointer_axis axis) {
    // The legacy axis event gets 0 here, just as the new scroll events get 0 from the legacy
    // getters, so a caller that reads both does not count one event twice.
    if (!isScroll(event->type))
        return 0.0;
    const double value = axisValue(event, axis).value_or(0.0);
    // Here the event type decides about the scaling, where the legacy getter goes by axisSource.
    // Half a notch, 60, becomes 7.5 degrees.
    if (event->type == LIBINPUT_EVENT_POINTER_SCROLL_WHEEL)
        return value / v120PerNotch * wheelNotchDegrees;
    return value;
}

// Hands out the stored wheel units unchanged, 120 for a full notch; finger and continuous
// scrolling give 0.
TESK_RAW_SEAT_EXPORT double libinput_event_pointer_get_scroll_value_v120(libinput_event_pointer* event,
                                                                       libinput_pointer_axis axis) {
    if (event->type != LIBINPUT_EVENT_POINTER_SCROLL_WHEEL)
        return 0.0;
    return axisValue(event, axis).value_or(0.0);
}

TESK_RAW_SEAT_EXPORT uint32_t libinput_event_touch_get_time(libinput_event_touch* event) {
    return milliseconds(event);
}

TESK_RAW_SEAT_EXPORT uint64_t libinput_event_touch_get_time_usec(libinput_event_touch* event) {
    return event->data.timeUsec;
}

TESK_RAW_SEAT_EXPORT int32_t libinput_event_touch_get_slot(libinput_event_touch* event) {
    // A frame only closes a group of touch changes and belongs to no single finger, so it has no
    // slot.
    return event->type == LIBINPUT_EVENT_TOUCH_FRAME ? -1 : event->data.slot;
}

// No separate numbering for the seat is kept: this is the device's own slot.
TESK_RAW_SEAT_EXPORT int32_t libinput_event_touch_get_seat_slot(libinput_event_touch* event) {
    return event->type == LIBINPUT_EVENT_TOUCH_FRAME ? -1 : event->data.slot;
}

// Scaled like the pointer position: x = 0.5 with width 1080 gives 540.
TESK_RAW_SEAT_EXPORT double libinput_event_touch_get_x_transformed(libinput_event_touch* event,
                                                                 uint32_t width) {
    return event->data.x * width;
}

TESK_RAW_SEAT_EXPORT double libinput_event_touch_get_y_transformed(libinput_event_touch* event,
                                                                 uint32_t height) {
    return event->data.y * height;
}

} // extern "C"
