/*
 * Watches DRM hot-plug events through udev and reads the input of seat0 through libinput, giving
 * both back as lines of text. setUp creates the udev context first, since the monitor and the
 * libinput context are built on it, and the other methods need it to have succeeded. The two
 * descriptors are for polling; dispatch and hotplugs then empty the matching queue.
 */
#include "CheckInput.h"

#include <fcntl.h>
#include <libinput.h>
#include <libudev.h>
#include <unistd.h>

#include <cerrno>

namespace {

int openDevice(const char* path, int flags, void*) {
    const int descriptor = open(path, flags | O_CLOEXEC);
    // libinput expects a negative errno value for a failed open, not -1.
    return descriptor < 0 ? -errno : descriptor;
}

void closeDevice(int descriptor, void*) {
    close(descriptor);
}

const libinput_interface deviceCallbacks{openDevice, closeDevice};

} // namespace

CheckInput::~CheckInput() {
    // Released in the reverse order of creation; the null checks cover a setUp that stopped
    // halfway.
    if (input_)
        libinput_unref(input_);
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
}

bool CheckInput::setUp(std::string& error) {
    udev_ = udev_new();
    if (!udev_) {
        error = "Could not initialize udev";
        return false;
    }
    // The "udev" source delivers events after the udev daemon has processed them, unlike "kernel".
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "drm", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        error = "Could not monitor DRM hotplug";
        return false;
    }
    input_ = libinput_udev_create_context(&deviceCallbacks, this, udev_);
    if (!input_ || libinput_udev_assign_seat(input_, "seat0") != 0) {
        error = "Could not open seat0 input devices";
        return false;
    }
    return true;
}

int CheckInput::inputDescriptor() const {
    return libinput_get_fd(input_);
}

int CheckInput::monitorDescriptor() const {
    return udev_monitor_get_fd(monitor_);
}

std::vector<std::string> CheckInput::dispatch() {
    std::vector<std::string> lines;
    // A failure becomes a line of its own, so it differs from an empty queue.
    if (libinput_dispatch(input_) < 0)
        return {"Raw input dispatch failed"};
    while (libinput_event* event = libinput_get_event(input_)) {
        lines.push_back(describeEvent(event));
        libinput_event_destroy(event);
    }
    return lines;
}

std::vector<std::string> CheckInput::hotplugs() {
    std::vector<std::string> lines;
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        lines.push_back(std::string("hotplug ").append(udev_device_get_sysname(device)).append(" ")
                            .append(udev_device_get_action(device)));
        udev_device_unref(device);
    }
    return lines;
}

void CheckInput::suspend() {
    // Closes the devices through closeDevice until resume opens them again.
    libinput_suspend(input_);
}

int CheckInput::resume() {
    return libinput_resume(input_);
}
