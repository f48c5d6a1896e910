/*
 * Receives libinput events, keeps the table of devices and passes key, touch and pointer events on
 * together with the device they came from. A device enters the table with its added event, and
 * later events from a handle that is not in the table are dropped. On removal its held keys are
 * released and its sequences cancelled before the entry goes. The callbacks through which libinput
 * opens and closes device files are here too.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/SteadyClock.h"
#include "platform/raw/RawInputRules.h"
#include "platform/raw/RawOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Tesk {

namespace {

const libinput_interface restrictedOpen{RawSession::Impl::openInput,
                                        RawSession::Impl::closeInput};

// Keeps a missing property distinct from one that is present but empty.
std::optional<std::string> udevText(const char* value) {
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

std::string libinputDeviceId(libinput_device* handle) {
    RawDeviceNaming naming;
    const char* sysname = libinput_device_get_sysname(handle);
    naming.sysname = sysname != nullptr ? sysname : "";
    if (udev_device* device = libinput_device_get_udev_device(handle)) {
        naming.hasUdevDevice = true;
        naming.idPath = udevText(udev_device_get_property_value(device, "ID_PATH"));
        naming.sysPath = udevText(udev_device_get_syspath(device));
        naming.keyboard = udev_device_get_property_value(device, "ID_INPUT_KEYBOARD") != nullptr;
        // libinput hands out a new reference that the caller must drop. The property strings
        // belong to the udev device, so they are copied into naming before this.
        udev_device_unref(device);
    }
    return rawDeviceId(naming);
}

std::uint32_t capabilityBits(libinput_device* handle) {
    std::uint32_t bits = 0;
    const struct {
        libinput_device_capability capability;
        std::uint32_t bit;
    } known[] = {{LIBINPUT_DEVICE_CAP_KEYBOARD, RawInputDevice::keyboard},
                 {LIBINPUT_DEVICE_CAP_POINTER, RawInputDevice::pointer},
                 {LIBINPUT_DEVICE_CAP_TOUCH, RawInputDevice::touch}};
    for (const auto& entry : known) {
        if (libinput_device_has_capability(handle, entry.capability) != 0) {
            bits |= entry.bit;
        }
    }
    return bits;
}

bool isTouchEvent(libinput_event_type type) {
    // Relies on libinput numbering its touch events in one run, from down through up, motion and
    // cancel to frame.
    return type >= LIBINPUT_EVENT_TOUCH_DOWN && type <= LIBINPUT_EVENT_TOUCH_FRAME;
}

bool isPointerEvent(libinput_event_type type) {
    switch (type) {
    case LIBINPUT_EVENT_POINTER_MOTION:
    case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE:
    case LIBINPUT_EVENT_POINTER_BUTTON:
    case LIBINPUT_EVENT_POINTER_SCROLL_WHEEL:
    case LIBINPUT_EVENT_POINTER_SCROLL_FINGER:
    case LIBINPUT_EVENT_POINTER_SCROLL_CONTINUOUS:
        return true;
    default:
        // The legacy axis event repeats what the three scroll events carry.
        return false;
    }
}

} // namespace

bool RawSession::Impl::setupInput(std::string& error) {
    return input.setup(restrictedOpen, this, error);
}

int RawSession::Impl::openInput(const char* path, int flags, void*) {
    const int descriptor = open(path, flags | O_CLOEXEC);
    // libinput expects a negative errno rather than -1, so a missing file gives -ENOENT.
    return descriptor < 0 ? -errno : descriptor;
}

void RawSession::Impl::closeInput(int descriptor, void*) {
    close(descriptor);
}

void RawSession::Impl::inputEvent(libinput_event* event) {
    libinput_device* handle = libinput_event_get_device(event);
    const libinput_event_type type = libinput_event_get_type(event);
    // Handled before the lookup, since a new device has no entry yet.
    if (type == LIBINPUT_EVENT_DEVICE_ADDED) {
        deviceAdded(handle);
        return;
    }
    const auto found = deviceTable.find(handle);
    if (found == deviceTable.end()) {
        return;
    }
    Device& device = found->second;
    if (type == LIBINPUT_EVENT_DEVICE_REMOVED) {
        // The entry behind device is gone after this call, so nothing may use the reference
        // afterwards.
        deviceRemoved(device);
    } else if (type == LIBINPUT_EVENT_KEYBOARD_KEY) {
        libinput_event_keyboard* keyEvent = libinput_event_get_keyboard_event(event);
        key(device, libinput_event_keyboard_get_key(keyEvent),
            libinput_event_keyboard_get_key_state(keyEvent) == LIBINPUT_KEY_STATE_PRESSED,
            libinput_event_keyboard_get_time(keyEvent));
    } else if (isTouchEvent(type)) {
        touchEvent(device, event);
    } else if (isPointerEvent(type)) {
        pointerEvent(device, event);
    }
}

void RawSession::Impl::deviceAdded(libinput_device* handle) {
    const char* name = libinput_device_get_name(handle);
    Device fresh;
    fresh.id = libinputDeviceId(handle);
    fresh.name = name != nullptr ? name : "";
    fresh.capabilities = capabilityBits(handle);
    fresh.device = handle;
    // A handle that is already in the table starts afresh, without the pressed keys or capture of
    // its old entry.
    deviceTable.insert_or_assign(handle, std::move(fresh));
}

void RawSession::Impl::deviceRemoved(Device& device) {
    // Copied because key() receives the device itself and may change pressedKeys during the loop.
    const std::set<std::uint32_t> held = device.pressedKeys;
    for (std::uint32_t code : held) {
        // The keyboard state is shared by the devices, so a key left down here would outlast the
        // device that pressed it.
        key(device, code, false, static_cast<std::uint32_t>(Vorel::steadyNowMs()));
    }
    sendDeviceCancel(device.id, "device-removed");
    eraseContacts(device.id);
    // This goes last because the calls above read the id from the entry it removes.
    deviceTable.erase(device.device);
}

} // namespace Tesk
