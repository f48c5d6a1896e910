#pragma once

#include "platform/raw/RawKeyboard.h"

#include <libinput.h>
#include <libudev.h>

#include <cstdint>
#include <string>

namespace Tesk {

// The raw session's input libraries: udev with its DRM hot-plug monitor,
// libinput on "seat0", and the keyboard with its keymap, state and compose
// table. Set up once; released in the reverse of the order the session's
// teardown names, libinput first.
class RawInputStack {
public:
    RawInputStack() = default;
    ~RawInputStack();
    RawInputStack(const RawInputStack&) = delete;
    RawInputStack& operator=(const RawInputStack&) = delete;

    // Builds whatever is missing, at once successful when everything is
    // there; false with the reason, keeping what was made. Devices are opened through `access` with `userData`.
    bool setup(const libinput_interface& access, void* userData, std::string& error);
    // Releases everything, libinput first; later calls do nothing.
    void release();

    libinput* input() const { return input_; }
    udev_monitor* hotplugMonitor() const { return monitor_; }
    RawKeyboard& keyboard() { return keyboard_; }
    // Shift 1, Control 2, Alt 4 and Super 8, as the keyboard state has them.
    std::uint32_t modifierMask() const { return keyboard_.modifierMask(); }

private:
    bool setupUdev(std::string& error);
    bool setupMonitor(std::string& error);
    bool setupLibinput(const libinput_interface& access, void* userData, std::string& error);

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    libinput* input_ = nullptr;
    RawKeyboard keyboard_;
};

} // namespace Tesk
