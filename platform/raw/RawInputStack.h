#pragma once

#include <libinput.h>
#include <libudev.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <string>

namespace Tesk {

// The raw session's input libraries: udev with its DRM hot-plug monitor,
// libinput on "seat0", and the xkb keymap, keyboard state and compose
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
    xkb_state* keyboardState() const { return keyboardState_; }
    // Shift 1, Control 2, Alt 4 and Super 8, as the keyboard state has them.
    std::uint32_t modifierMask() const;
    // Null when the locale has no compose table.
    xkb_compose_state* composeState() const { return composeState_; }

private:
    bool setupUdev(std::string& error);
    bool setupMonitor(std::string& error);
    bool setupLibinput(const libinput_interface& access, void* userData, std::string& error);
    bool setupKeymap(std::string& error);
    void setupCompose();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    libinput* input_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyboardState_ = nullptr;
    xkb_compose_table* composeTable_ = nullptr;
    xkb_compose_state* composeState_ = nullptr;
};

} // namespace Tesk
