#pragma once

#include "platform/wayland/FocusKeys.h"
#include "platform/wayland/InputSerials.h"

#include <cstdint>
#include <functional>
#include <map>

class WaylandSession;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_touch;

// The session's seat: its pointer, keyboard and touch devices, made and
// released as the seat announces its capabilities, the input serials, and
// which window has the pointer, the keyboard and each touch point.
class WaylandSeat {
public:
    // Capability bits as the seat announces them.
    enum Capability : uint32_t { Pointer = 1, Keyboard = 2, Touch = 4 };

    explicit WaylandSeat(WaylandSession& session) : session_(session) {}
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    // Listens to a newly bound seat.
    void listen(wl_seat* seat);
    // Releases the devices and forgets every focus and serial.
    void release();
    // A client went away: it no longer holds any focus or touch point.
    void forget(uint64_t clientId);
    // A drag took over the press: its touch point, if it was one, is gone.
    void pressTakenByDrag();

    uint32_t capabilities() const { return capabilities_; }
    wl_pointer* pointer() const { return pointer_; }
    wl_keyboard* keyboard() const { return keyboard_; }
    wl_touch* touch() const { return touch_; }
    InputSerials& serials() { return serials_; }
    const InputSerials& serials() const { return serials_; }

    // Client ids; 0 for none.
    uint64_t pointerFocus = 0;
    uint64_t keyboardFocus = 0;
    FocusKeys focusKeys;
    // The client each active touch point went down on.
    std::map<int32_t, uint64_t> touches;

    // The compositor's key repeat, kept for every window, also one made later.
    void setRepeatInfo(int32_t rate, int32_t delay);
    int32_t repeatRate() const { return repeatRate_; }
    int32_t repeatDelay() const { return repeatDelay_; }

    // Called after every capability change, once the devices follow it.
    std::function<void(uint32_t capabilities)> onCapabilities;

private:
    static void seatCapabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void seatName(void* data, wl_seat* seat, const char* name);
    void apply(wl_seat* seat, uint32_t capabilities);
    void removePointer();
    void removeKeyboard();
    void removeTouch();

    WaylandSession& session_;
    uint32_t capabilities_ = 0;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    wl_touch* touch_ = nullptr;
    InputSerials serials_;
    int32_t repeatRate_ = 0;
    int32_t repeatDelay_ = 0;
};
