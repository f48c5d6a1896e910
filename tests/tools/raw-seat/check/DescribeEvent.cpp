/*
 * Turns one libinput event into one line of text. describeEvent starts each line with the kind and
 * the device's sysname, then picks a helper by the event's family to add the values. The helpers
 * keep no state and do not destroy the event, which stays with the caller.
 */
#include "CheckInput.h"

#include <libinput.h>
#include <libudev.h>

#include <cstdio>

namespace {

// The transformed coordinates are asked for this output size.
constexpr uint32_t outputWidth = 1920;
constexpr uint32_t outputHeight = 1080;

// Six significant digits without trailing zeros: 120.0 gives "120" and 0.1234567 gives "0.123457".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The id the raw session gives a device: its ID_PATH, else its sys path,
// else its sysname; ":keyboard" or ":pointer" after it.
std::string deviceId(libinput_device* device) {
    // This returns a new reference, or null when the device has no udev entry, so each path that
    // gets one has to drop it.
    udev_device* udevice = libinput_device_get_udev_device(device);
    if (!udevice)
        return libinput_device_get_sysname(device);
    const char* path = udev_device_get_property_value(udevice, "ID_PATH");
    const char* syspath = udev_device_get_syspath(udevice);
    // The strings belong to udevice, so id has to hold its copy before the reference is dropped
    // below.
    std::string id = path ? path : syspath ? syspath : libinput_device_get_sysname(device);
    // The presence of the property decides, not its value. Whatever is not marked as a keyboard, a
    // touch screen included, ends in ":pointer".
    id += udev_device_get_property_value(udevice, "ID_INPUT_KEYBOARD") ? ":keyboard" : ":pointer";
    udev_device_unref(udevice);
    return id;
}

// A device that is both keyboard and pointer gives "keyboard,pointer"; one with none of the three
// gives empty text.
std::string capabilities(libinput_device* device) {
    std::string text;
    for (const auto& [capability, name] : {std::pair{LIBINPUT_DEVICE_CAP_KEYBOARD, "keyboard"},
                                           std::pair{LIBINPUT_DEVICE_CAP_POINTER, "pointer"},
                                           std::pair{LIBINPUT_DEVICE_CAP_TOUCH, "touch"}}) {
        if (libinput_device_has_capability(device, capability))
            text.append(text.empty() ? "" : ",").append(name);
    }
    return text;
}

std::string state(bool pressed) {
    return pressed ? "press" : "release";
}

std::string axis(libinput_event_pointer* pointer, libinput_pointer_axis which, bool wheel) {
    // The dash tells an axis the event does not carry from one whose value is 0.
    if (!libinput_event_pointer_has_axis(pointer, which))
        return "-";
    // The v120 scale counts 120 for one wheel detent, so half a detent prints 60. Finger and
    // continuous scrolling have no such value and use the plain one.
    return number(wheel ? libinput_event_pointer_get_scroll_value_v120(pointer, which)
                        : libinput_event_pointer_get_scroll_value(pointer, which));
}

std::string pointerValues(libinput_event* event) {
    auto* pointer = libinput_event_get_pointer_event(event);
    switch (libinput_event_get_type(event)) {
    case LIBINPUT_EVENT_POINTER_MOTION:
        return number(libinput_event_pointer_get_dx(pointer)) + " " +
               number(libinput_event_pointer_get_dy(pointer));
    // The device's range is mapped to the output size: a position halfway across and down prints
    // "960 540".
    case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE:
        return number(libinput_event_pointer_get_absolute_x_transformed(pointer, outputWidth)) + " " +
               number(libinput_event_pointer_get_absolute_y_transformed(pointer, outputHeight));
    // The button is its evdev code, so the left one (BTN_LEFT, 272) prints "272 press".
    case LIBINPUT_EVENT_POINTER_BUTTON:
        return std::to_string(libinput_event_pointer_get_button(pointer)) + " " +
               state(libinput_event_pointer_get_button_state(pointer) == LIBINPUT_BUTTON_STATE_PRESSED);
    // The older scroll event, which libinput sends besides the newer scroll kinds, so one wheel
    // step can give two lines. Just the vertical axis is printed here.
    case LIBINPUT_EVENT_POINTER_AXIS:
        return std::string("source=")
            .append(std::to_string(libinput_event_pointer_get_axis_source(pointer)))
            .append(" vertical=")
            .append(number(libinput_event_pointer_get_axis_value(pointer, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL)))
            .append(" discrete=")
            .append(number(libinput_event_pointer_get_axis_value_discrete(pointer, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL)));
    // The wheel, finger and continuous scroll kinds end up here.
    default: {
        const bool wheel = libinput_event_get_type(event) == LIBINPUT_EVENT_POINTER_SCROLL_WHEEL;
        return std::string("horizontal=")
            .append(axis(pointer, LIBINPUT_POINTER_AXIS_SCROLL_HORIZONTAL, wheel))
            .append(" vertical=")
            .append(axis(pointer, LIBINPUT_POINTER_AXIS_SCROLL_VERTICAL, wheel));
    }
    }
}

std::string touchValues(libinput_event* event) {
    auto* touch = libinput_event_get_touch_event(event);
    const auto type = libinput_event_get_type(event);
    // A frame only closes a group of touch events and has no slot to ask for. The empty result
    // leaves no trailing space on the line.
    if (type == LIBINPUT_EVENT_TOUCH_FRAME)
        return {};
    // The leading space is added here, not by the caller. A touch in slot 0 at the centre gives "
    // 0 960 540".
    std::string text = std::string(" ").append(std::to_string(libinput_event_touch_get_seat_slot(touch)));
    // Up and cancel events carry no coordinates, so their line ends after the slot.
    if (type == LIBINPUT_EVENT_TOUCH_DOWN || type == LIBINPUT_EVENT_TOUCH_MOTION)
        text.append(" ").append(number(libinput_event_touch_get_x_transformed(touch, outputWidth)))
            .append(" ").append(number(libinput_event_touch_get_y_transformed(touch, outputHeight)));
    return text;
}

const char* kindName(libinput_event_type type) {
    switch (type) {
    case LIBINPUT_EVENT_DEVICE_ADDED: return "added";
    case LIBINPUT_EVENT_DEVICE_REMOVED: return "removed";
    case LIBINPUT_EVENT_KEYBOARD_KEY: return "key";
    case LIBINPUT_EVENT_POINTER_MOTION: return "motion";
    case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE: return "motion-absolute";
    case LIBINPUT_EVENT_POINTER_BUTTON: return "button";
    case LIBINPUT_EVENT_POINTER_AXIS: return "axis";
    case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL: return "scroll-wheel";
    case LIBINPUT_EVENT_POINTER_SCROLL_FINGER: return "scroll-finger";
    case LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS: return "scroll-continuous";
    case LIBINPUT_EVENT_TOUCH_DOWN: return "touch-down";
    case LIBINPUT_EVENT_TOUCH_MOTION: return "touch-motion";
    case LIBINPUT_EVENT_TOUCH_UP: return "touch-up";
    case LIBINPUT_EVENT_TOUCH_FRAME: return "touch-frame";
    case LIBINPUT_EVENT_TOUCH_CANCEL: return "touch-cancel";
    default: return "other";
    }
}

} // namespace

std::string describeEvent(libinput_event* event) {
    const auto type = libinput_event_get_type(event);
    libinput_device* device = libinput_event_get_device(event);
    std::string line = std::string(kindName(type)) + " " + libinput_device_get_sysname(device);
    // The device name goes last because it may contain spaces, which would blur the fields after
    // it.
    if (type == LIBINPUT_EVENT_DEVICE_ADDED)
        return line + " " + deviceId(device) + " " + capabilities(device) + " " +
               libinput_device_get_name(device);
    if (type == LIBINPUT_EVENT_KEYBOARD_KEY) {
        auto* key = libinput_event_get_keyboard_event(event);
        return line + " " + std::to_string(libinput_event_keyboard_get_key(key)) + " " +
               state(libinput_event_keyboard_get_key_state(key) == LIBINPUT_KEY_STATE_PRESSED);
    }
    // The getter returns null for an event of another family, so it serves as the test for the
    // family.
    if (libinput_event_get_pointer_event(event))
        return line + " " + pointerValues(event);
    if (libinput_event_get_touch_event(event))
        return line + touchValues(event);
    // Reached by "removed", for one, which has no values beyond the sysname.
    return line;
}
