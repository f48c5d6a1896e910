/*
 * Builds the udev, hot-plug monitor, libinput and keyboard parts in that order and takes them down
 * again. A null pointer marks a handle still to be made, so a repeated setup passes over those
 * that exist. The monitor and libinput are both made from the udev handle, which is why it comes
 * first in setup and goes last in release.
 */
#include "platform/raw/RawInputStack.h"

namespace Tesk {

namespace {

// The pointer is taken by reference so that it is null afterwards: a second release then does
// nothing, and setup sees the handle as missing.
template <typename Handle, typename Release>
void releaseHandle(Handle*& handle, Release release) {
    if (handle != nullptr) {
        release(handle);
    }
    handle = nullptr;
}

} // namespace

RawInputStack::~RawInputStack() {
    release();
}

void RawInputStack::release() {
    releaseHandle(input_, libinput_unref);
    keyboard_.release();
    releaseHandle(monitor_, udev_monitor_unref);
    releaseHandle(udev_, udev_unref);
}

bool RawInputStack::setup(const libinput_interface& access, void* userData, std::string& error) {
    if (keyboard_.created()) {
        return true;
    }
    return setupUdev(error) && setupMonitor(error) && setupLibinput(access, userData, error) &&
           keyboard_.create(error);
}

bool RawInputStack::setupUdev(std::string& error) {
    udev_ = udev_ != nullptr ? udev_ : udev_new();
    if (udev_ == nullptr) {
        error = "Could not initialize udev";
        return false;
    }
    return true;
}

bool RawInputStack::setupMonitor(std::string& error) {
    if (monitor_ == nullptr) {
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_, "drm", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            error = "Could not monitor DRM hotplug";
            return false;
        }
    }
    return true;
}

bool RawInputStack::setupLibinput(const libinput_interface& access, void* userData,
                                  std::string& error) {
    if (input_ == nullptr) {
        // libinput keeps the pointer to `access` and uses it for later opens and closes too, so
        // the struct must outlive the context.
        input_ = libinput_udev_create_context(&access, userData, udev_);
        // A context without its seat serves nothing: made anew next time.
        if (input_ != nullptr && libinput_udev_assign_seat(input_, "seat0") != 0) {
            releaseHandle(input_, libinput_unref);
        }
    }
    if (input_ == nullptr) {
        error = "Could not open seat0 input devices";
        return false;
    }
    return true;
}

} // namespace Tesk
