/*
 * Carries out the control commands by packing their arguments into a happening or by calling the
 * seat directly. Input, additions and removals all go through happen(), which checks the device
 * name, stamps the time and injects under the seat's lock. The other commands take that lock
 * themselves, after any check of a card name. Answers come back as a Reply, which replyText()
 * turns into protocol text.
 */
#include "tools/raw-seat/SeatControl.h"

#include "tools/raw-seat/DescriptorFile.h"
#include "tools/raw-seat/InputObjects.h"
#include "tools/raw-seat/Seat.h"

#include <ctime>
#include <sstream>

namespace TeskRawSeat {
namespace {

Reply refused(std::string error) {
    Reply reply;
    reply.ok = false;
    reply.error = std::move(error);
    return reply;
}

// Only whether a number follows the prefix matters here; its value is dropped.
bool validName(const std::string& name, const std::string& prefix) {
    return numberAfter(name, prefix).has_value();
}

// The kernel's clock of input events, which libinput passes on.
uint64_t nowUsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before multiplying; 2 s and 5000 ns give 2000005.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

Reply happen(InputHappening happening) {
    if (!validName(happening.sysname, "event"))
        return refused("a device is named eventN, not '" + happening.sysname + "'");
    // Stamped when injected, not when dispatched, so time spent waiting in the queue doesn't
    // change it; every context reached gets the same stamp.
    happening.data.timeUsec = nowUsec();
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    Reply reply;
    // Reaching no context isn't a refusal: input for a device that nobody has open gives an ok
    // reply with 0.
    reply.reached = seat.inject(happening);
    return reply;
}

// The kind keeps its default, Event, so the happening goes only to contexts that know the device.
Reply event(const std::string& device, libinput_event_type type, const InputEventData& data) {
    InputHappening happening;
    happening.sysname = device;
    happening.type = type;
    happening.data = data;
    return happen(std::move(happening));
}

InputEventData touchAt(int32_t slot, double x, double y) {
    InputEventData data;
    data.slot = slot;
    data.x = x;
    data.y = y;
    return data;
}

// Line ends are dropped and a final one adds no empty line: "a\nb\n" gives two lines, and an empty
// text gives none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// A key or button going down or up.
Reply press(const std::string& device, libinput_event_type type, uint32_t code, bool pressed) {
    InputEventData data;
    data.code = code;
    data.pressed = pressed;
    return event(device, type, data);
}

} // namespace

Reply key(const std::string& device, uint32_t code, bool pressed) {
    return press(device, LIBINPUT_EVENT_KEYBOARD_KEY, code, pressed);
}

Reply button(const std::string& device, uint32_t code, bool pressed) {
    return press(device, LIBINPUT_EVENT_POINTER_BUTTON, code, pressed);
}

Reply motion(const std::string& device, double dx, double dy) {
    InputEventData data;
    data.dx = dx;
    data.dy = dy;
    return event(device, LIBINPUT_EVENT_POINTER_MOTION, data);
}

Reply motionAbsolute(const std::string& device, double x, double y) {
    InputEventData data;
    data.x = x;
    data.y = y;
    return event(device, LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE, data);
}

// Queues two events with the same values, the legacy one and the one for the source. An axis
// without a value stays absent from both, whereas 0 is carried as a value.
Reply scroll(const std::string& device, ScrollSource source, std::optional<double> horizontal,
             std::optional<double> vertical) {
    InputEventData data;
    data.horizontal = horizontal;
    data.vertical = vertical;
    data.axisSource = source == ScrollSource::Wheel    ? LIBINPUT_POINTER_AXIS_SOURCE_WHEEL
                      : source == ScrollSource::Finger ? LIBINPUT_POINTER_AXIS_SOURCE_FINGER
                                                       : LIBINPUT_POINTER_AXIS_SOURCE_CONTINUOUS;
    // Has to pick the same case as the axis source above, so that a Finger scroll is marked as
    // finger in both events.
    const auto type = source == ScrollSource::Wheel    ? LIBINPUT_EVENT_POINTER_SCROLL_WHEEL
                      : source == ScrollSource::Finger ? LIBINPUT_EVENT_POINTER_SCROLL_FINGER
                                                       : LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS;
    // libinput still sends the legacy axis event first, for older callers.
    const Reply legacy = event(device, LIBINPUT_EVENT_POINTER_AXIS, data);
    if (!legacy.ok)
        return legacy;
    // Only this second reply is returned, so one context that got both events counts as 1, not 2.
    return event(device, type, data);
}

Reply touchDown(const std::string& device, int32_t slot, double x, double y) {
    return event(device, LIBINPUT_EVENT_TOUCH_DOWN, touchAt(slot, x, y));
}

Reply touchMotion(const std::string& device, int32_t slot, double x, double y) {
    return event(device, LIBINPUT_EVENT_TOUCH_MOTION, touchAt(slot, x, y));
}

// A lifted touch has no position in libinput, so the zeros are mere filler; the slot tells which
// touch ended.
Reply touchUp(const std::string& device, int32_t slot) {
    return event(device, LIBINPUT_EVENT_TOUCH_UP, touchAt(slot, 0, 0));
}

// Marks the end of a group of touch events. The other touch commands don't send it, so the caller
// does once the group is complete.
Reply touchFrame(const std::string& device) {
    return event(device, LIBINPUT_EVENT_TOUCH_FRAME, {});
}

Reply touchCancel(const std::string& device, int32_t slot) {
    return event(device, LIBINPUT_EVENT_TOUCH_CANCEL, touchAt(slot, 0, 0));
}

// The event type stays NONE, as the kind alone says what happened. Contexts are reached whether or
// not they have the device open.
Reply addDevice(const std::string& device) {
    InputHappening happening;
    happening.kind = InputHappening::Kind::Added;
    happening.sysname = device;
    return happen(std::move(happening));
}

Reply removeDevice(const std::string& device) {
    InputHappening happening;
    happening.kind = InputHappening::Kind::Removed;
    happening.sysname = device;
    return happen(std::move(happening));
}

Reply hotplug(const std::string& card) {
    // The name goes into the event's paths, such as /dev/dri/card0, so it is checked before
    // anything is queued.
    if (!validName(card, "card"))
        return refused("a card is named cardN, not '" + card + "'");
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    Reply reply;
    reply.reached = seat.hotplug(card);
    return reply;
}

Reply switchVt(int number) {
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    const int result = seat.terminals().activate(number);
    // Any negative result is reported as a missing VT, whatever its error number; success leaves
    // the reached count at 0.
    return result < 0 ? refused("no VT " + std::to_string(number)) : Reply{};
}

// Counts no receivers, so a successful reply reads "ok 0".
Reply holdMaster(const std::string& card) {
    if (!validName(card, "card"))
        return refused("a card is named cardN, not '" + card + "'");
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    seat.masters().holdElsewhere(card);
    return {};
}

Reply freeMaster(const std::string& card) {
    if (!validName(card, "card"))
        return refused("a card is named cardN, not '" + card + "'");
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    seat.masters().freeElsewhere(card);
    return {};
}

Reply requestLog() {
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    Reply reply;
    // Copied while the lock is held, so the reply keeps its lines as they were while other threads
    // go on logging.
    reply.lines = seat.log().lines();
    return reply;
}

// Lists the consoles first, then DRM master, then one line per libinput context in the order they
// were registered, such as "libinput seat=seat0 suspended=0 devices=event0,event1".
Reply state() {
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    Reply reply;
    reply.lines = splitLines(seat.terminals().describe());
    for (auto& line : splitLines(seat.masters().describe()))
        reply.lines.push_back(std::move(line));
    for (const auto* context : seat.inputs()) {
        std::string line = "libinput seat=" + (context->seat.empty() ? std::string("none") : context->seat) +
                           " suspended=" + (context->suspended ? "1" : "0") + " devices=";
        // The comma goes before each device but the first; without open devices the line ends at
        // "devices=".
        for (const auto* device : context->devices)
            line.append(device == context->devices.front() ? "" : ",").append(device->sysname);
        reply.lines.push_back(std::move(line));
    }
    return reply;
}

// The "| " prefix sets answer lines apart from the closing status line. Lines "a" and "b" with
// nothing reached give "| a\n| b\nok 0"; a refusal ends in "error " and its reason instead.
std::string replyText(const Reply& reply) {
    std::string text;
    for (const auto& line : reply.lines)
        text.append("| ").append(line).append("\n");
    if (!reply.ok)
        return text.append("error ").append(reply.error);
    return text.append("ok ").append(std::to_string(reply.reached));
}

} // namespace TeskRawSeat
