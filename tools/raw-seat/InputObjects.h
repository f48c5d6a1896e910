#pragma once

// The stand-in's own definitions of libinput's opaque types (libinput.h
// declares them without contents).

#include "tools/raw-seat/InputDeviceDescription.h"
#include "tools/raw-seat/ReadableFlag.h"

#include <libinput.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

struct udev;
struct udev_device;

namespace TeskRawSeat {

// What one event carries; which fields count depends on its type.
struct InputEventData {
    uint64_t timeUsec = 0;
    uint32_t code = 0;    // key or button
    bool pressed = false; // key or button state
    double dx = 0;        // relative motion
    double dy = 0;
    double x = 0;         // absolute motion and touch, 0 to 1 of the device's range
    double y = 0;
    std::optional<double> horizontal; // scroll axes the event carries
    std::optional<double> vertical;
    libinput_pointer_axis_source axisSource = LIBINPUT_POINTER_AXIS_SOURCE_WHEEL; // scroll
    int32_t slot = 0; // touch
};

// Something that happened on the seat's side of the kernel and waits for
// the next libinput_dispatch: an input event of a device, or a device that
// appeared or went.
struct InputHappening {
    enum class Kind { Event, Added, Removed };
    Kind kind = Kind::Event;
    std::string sysname; // "eventN"
    libinput_event_type type = LIBINPUT_EVENT_NONE;
    InputEventData data;
};

} // namespace TeskRawSeat

struct libinput_device {
    int references = 1;
    libinput* context = nullptr;
    std::string sysname;
    TeskRawSeat::InputDeviceDescription description;
    int descriptor = -1; // from the caller's open callback; -1 once closed
    udev_device* udevDevice = nullptr;
    void* userData = nullptr;
};

struct libinput_event {
    libinput* context = nullptr;
    libinput_event_type type = LIBINPUT_EVENT_NONE;
    libinput_device* device = nullptr; // holds one reference
    TeskRawSeat::InputEventData data;
};

// libinput hands out the event itself under these names, and so does the
// stand-in.
struct libinput_event_keyboard : libinput_event {};
struct libinput_event_pointer : libinput_event {};
struct libinput_event_touch : libinput_event {};
struct libinput_event_device_notify : libinput_event {};

struct libinput {
    int references = 1;
    libinput_interface interface{};
    void* userData = nullptr;
    udev* udevContext = nullptr; // holds one reference
    std::string seat;            // empty until a seat is assigned
    bool suspended = false;
    std::vector<libinput_device*> devices; // open, each holding one reference
    std::deque<TeskRawSeat::InputHappening> pending; // for the next dispatch
    std::deque<libinput_event*> queue;               // for libinput_get_event
    TeskRawSeat::ReadableFlag readable;              // raised while pending
};
