/*
 * Keeps the seat's device objects in step with the capabilities the compositor announces, and
 * clears focus when a device or window goes away. The capabilities event passes through a static
 * callback to apply, which makes or removes each device, then calls the hook and syncs the
 * clients. Listeners get the session as their data, so it must outlive the devices. Removing a
 * single device first ends the input that windows have from it, while release drops the devices
 * and resets the state without telling any window.
 */
#include "platform/wayland/WaylandSeat.h"

#include "platform/wayland/KeyboardEvents.h"
#include "platform/wayland/PointerEvents.h"
#include "platform/wayland/TouchEvents.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

#include <iterator>

namespace {

// A device goes with a release request where the protocol has one.
template <typename Device>
void releaseDevice(Device*& device, uint32_t releaseSince, void (*releaseRequest)(Device*)) {
    if (device == nullptr) {
        return;
    }
    auto* proxy = reinterpret_cast<wl_proxy*>(device);
    // A proxy bound below releaseSince has no such request, and sending it would be a protocol
    // error; with releaseSince 3, a version 2 device is only destroyed on this side.
    if (wl_proxy_get_version(proxy) >= releaseSince) {
        releaseRequest(device);
    } else {
        wl_proxy_destroy(proxy);
    }
    // device is a reference to the member, so this lets apply make the device again and turns a
    // second release into a no-op.
    device = nullptr;
}

} // namespace

void WaylandSeat::listen(wl_seat* seat) {
    static const wl_seat_listener listener = {&WaylandSeat::seatCapabilities, &WaylandSeat::seatName};
    wl_seat_add_listener(seat, &listener, &session_);
}

void WaylandSeat::seatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    if (data != nullptr) {
        static_cast<WaylandSession*>(data)->seat().apply(seat, capabilities);
    }
}

void WaylandSeat::seatName(void*, wl_seat*, const char*) {}

// Compares the announced bits with the devices held, so a repeated announcement makes no second
// device. Going from 3 to 6 removes the pointer, keeps the keyboard and makes the touch device.
void WaylandSeat::apply(wl_seat* seat, uint32_t capabilities) {
    capabilities_ = capabilities;
    if ((capabilities & Pointer) != 0 && pointer_ == nullptr) {
        pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer_, &PointerEvents::listener, &session_);
    } else if ((capabilities & Pointer) == 0 && pointer_ != nullptr) {
        removePointer();
    }
    if ((capabilities & Keyboard) != 0 && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard_, &KeyboardEvents::listener, &session_);
    } else if ((capabilities & Keyboard) == 0 && keyboard_ != nullptr) {
        removeKeyboard();
    }
    if ((capabilities & Touch) != 0 && touch_ == nullptr) {
        touch_ = wl_seat_get_touch(seat);
        wl_touch_add_listener(touch_, &TouchEvents::listener, &session_);
    } else if ((capabilities & Touch) == 0 && touch_ != nullptr) {
        removeTouch();
    }
    if (onCapabilities) {
        onCapabilities(capabilities);
    }
    session_.syncClients();
}

void WaylandSeat::removePointer() {
    session_.registry().forEach(
        [](uint64_t, WaylandClient& client) { client.cancel_input("device-removed", "mouse", "*"); });
    serials_.pointerLost();
    pointerFocus = 0;
    releaseDevice(pointer_, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release);
}

void WaylandSeat::removeKeyboard() {
    // Without a keyboard no key is held any more: its repeat ends too.
    if (WaylandClient* client = session_.registry().client(keyboardFocus)) {
        client->stop_keyboard_repeat();
    }
    // Cleared only after the lookup above, which needs the old id to find the window whose repeat
    // must stop.
    keyboardFocus = 0;
    releaseDevice(keyboard_, WL_KEYBOARD_RELEASE_SINCE_VERSION, wl_keyboard_release);
}

void WaylandSeat::removeTouch() {
    TouchEvents::cancelAll(session_);
    releaseDevice(touch_, WL_TOUCH_RELEASE_SINCE_VERSION, wl_touch_release);
}

void WaylandSeat::setRepeatInfo(int32_t rate, int32_t delay) {
    repeatRate_ = rate;
    repeatDelay_ = delay;
    session_.registry().forEach(
        [rate, delay](uint64_t, WaylandClient& client) { client.key_repeat().setInfo(rate, delay); });
}

void WaylandSeat::release() {
    releaseDevice(pointer_, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release);
    releaseDevice(keyboard_, WL_KEYBOARD_RELEASE_SINCE_VERSION, wl_keyboard_release);
    releaseDevice(touch_, WL_TOUCH_RELEASE_SINCE_VERSION, wl_touch_release);
    capabilities_ = 0;
    pointerFocus = 0;
    keyboardFocus = 0;
    touches.clear();
    serials_.clear();
    repeatRate_ = 0;
    repeatDelay_ = 0;
}

void WaylandSeat::pressTakenByDrag() {
    // The touch id is read before the serials are told that the press is gone. Erasing an id
    // without an entry does nothing.
    touches.erase(serials_.touchPressId());
    serials_.pressTakenByDrag();
}

void WaylandSeat::forget(uint64_t clientId) {
    if (pointerFocus == clientId) {
        pointerFocus = 0;
    }
    if (keyboardFocus == clientId) {
        keyboardFocus = 0;
    }
    // One window can hold several touch points, so the whole map is walked: forgetting client 7 in
    // {1:7, 2:9, 3:7} leaves {2:9}. erase returns the next valid iterator.
    for (auto it = touches.begin(); it != touches.end();) {
        it = it->second == clientId ? touches.erase(it) : std::next(it);
    }
}
