#pragma once

// The stand-in seat's control, called in-process by the tests that link the
// stand-in; the line protocol on its control socket (README.md) is the same
// command set for a process that preloads it. A command acts at once, from
// the caller's thread: what it queues makes the product's descriptors
// readable as a kernel event would.

#include "tools/raw-seat/EntryPointExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TeskRawSeat {

struct Reply {
    bool ok = true;
    std::string error;              // why it was refused, when not ok
    int reached = 0;                // input and hot-plug: contexts or monitors reached
    std::vector<std::string> lines; // queries: their answer
};

enum class ScrollSource { Wheel, Finger, Continuous };

// Input of the fake device "eventN" (its /dev/input file). Absolute
// positions are fractions (0 to 1) of the device's range; a wheel's values
// are in 120ths of a notch, finger and continuous scrolls' in pixels; an
// axis left out is one the event does not carry.
TESK_RAW_SEAT_EXPORT Reply key(const std::string& device, uint32_t code, bool pressed);
TESK_RAW_SEAT_EXPORT Reply button(const std::string& device, uint32_t code, bool pressed);
TESK_RAW_SEAT_EXPORT Reply motion(const std::string& device, double dx, double dy);
TESK_RAW_SEAT_EXPORT Reply motionAbsolute(const std::string& device, double x, double y);
TESK_RAW_SEAT_EXPORT Reply scroll(const std::string& device, ScrollSource source,
                                  std::optional<double> horizontal, std::optional<double> vertical);
TESK_RAW_SEAT_EXPORT Reply touchDown(const std::string& device, int32_t slot, double x, double y);
TESK_RAW_SEAT_EXPORT Reply touchMotion(const std::string& device, int32_t slot, double x, double y);
TESK_RAW_SEAT_EXPORT Reply touchUp(const std::string& device, int32_t slot);
TESK_RAW_SEAT_EXPORT Reply touchFrame(const std::string& device);
TESK_RAW_SEAT_EXPORT Reply touchCancel(const std::string& device, int32_t slot);
// The device file appeared (written beforehand) or went (removed after).
TESK_RAW_SEAT_EXPORT Reply addDevice(const std::string& device);
TESK_RAW_SEAT_EXPORT Reply removeDevice(const std::string& device);

// The card "cardN" changed (its file rewritten beforehand): one udev event.
TESK_RAW_SEAT_EXPORT Reply hotplug(const std::string& card);
// Someone asks for VT `number`, as VT_ACTIVATE does.
TESK_RAW_SEAT_EXPORT Reply switchVt(int number);
// Another client takes or gives back DRM master of "cardN".
TESK_RAW_SEAT_EXPORT Reply holdMaster(const std::string& card);
TESK_RAW_SEAT_EXPORT Reply freeMaster(const std::string& card);

// The product's requests so far, in order, and the seat's state.
TESK_RAW_SEAT_EXPORT Reply requestLog();
TESK_RAW_SEAT_EXPORT Reply state();

// One line of the control protocol, and the reply's text (without its
// final newline).
TESK_RAW_SEAT_EXPORT Reply execute(std::string_view line);
TESK_RAW_SEAT_EXPORT std::string replyText(const Reply& reply);
// Answers the lines that arrive on a connected socket until its other end
// closes it, then closes it; the library runs it on its control thread.
TESK_RAW_SEAT_EXPORT void serveControl(int descriptor);

} // namespace TeskRawSeat
