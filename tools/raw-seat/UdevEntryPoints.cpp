// libudev's context, netlink monitor and device calls. The monitor sees
// the hot-plugs the control announces; devices are those of the monitor's
// events and of the fake input devices.

#include "tools/raw-seat/EntryPointExport.h"
#include "tools/raw-seat/Seat.h"
#include "tools/raw-seat/UdevObjects.h"

#include <libudev.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace TeskRawSeat {

// Null passes straight through, so callers can hand on an optional context unchecked. The count is
// a plain int, which is why the entry points below hold the seat's lock around this call. A
// reference taken here must be given back through releaseUdev.
udev* referenceUdev(udev* context) {
    if (context)
        ++context->references;
    return context;
}

// Drops one reference and frees the context with the last. From a count of 2 the first call leaves
// 1 and the second deletes, after which the pointer must not be used.
void releaseUdev(udev* context) {
    if (context && --context->references == 0)
        delete context;
}

// The device starts with one reference, owned by the caller, and takes its own on the context, so
// the context outlives the caller's udev_unref for as long as the device exists.
udev_device* newUdevDevice(udev* context) {
    auto* device = new udev_device{};
    device->context = referenceUdev(context);
    return device;
}

// Null and a device that still has references both end here without touching the context.
void releaseUdevDevice(udev_device* device) {
    if (!device || --device->references > 0)
        return;
    // The context is read from the device, so its reference goes back before the device is
    // deleted.
    releaseUdev(device->context);
    delete device;
}

} // namespace TeskRawSeat

namespace {

// An empty field means "not set" and reads as null. Otherwise the pointer leads into the device's
// own string, so it lasts no longer than the device.
const char* textOrNull(const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
}

} // namespace

extern "C" {

// The new context already counts one reference, the caller's. No lock is needed because no other
// thread can know the object yet.
TESK_RAW_SEAT_EXPORT udev* udev_new(void) {
    return new udev{};
}

TESK_RAW_SEAT_EXPORT udev* udev_ref(udev* context) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    return TeskRawSeat::referenceUdev(context);
}

TESK_RAW_SEAT_EXPORT udev* udev_unref(udev* context) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    TeskRawSeat::releaseUdev(context);
    return nullptr;
}

TESK_RAW_SEAT_EXPORT udev_monitor* udev_monitor_new_from_netlink(udev* context, const char* name) {
    // Both of libudev's source names are accepted and lead to the same kind of monitor; the name
    // is checked but not kept.
    if (!context || !name || (std::strcmp(name, "udev") != 0 && std::strcmp(name, "kernel") != 0)) {
        errno = EINVAL;
        return nullptr;
    }
    auto& seat = TeskRawSeat::Seat::instance();
    const std::lock_guard lock(seat.mutex());
    udev_monitor* monitor = nullptr;
    try {
        // The monitor is built before the context is referenced or the seat told of it, so a throw
        // here leaves nothing to undo.
        monitor = new udev_monitor{};
    } catch (const std::exception&) { // no descriptor left for its eventfd
        errno = EMFILE;
        return nullptr;
    }
    monitor->context = TeskRawSeat::referenceUdev(context);
    seat.addMonitor(monitor);
    return monitor;
}

TESK_RAW_SEAT_EXPORT int udev_monitor_filter_add_match_subsystem_devtype(udev_monitor* monitor,
                                                                       const char* subsystem,
                                                                       const char*) {
    if (!monitor || !subsystem)
        return -EINVAL;
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    // The first subsystem added ends the state in which an empty list stands for all of them.
    monitor->subsystems.emplace_back(subsystem);
    return 0;
}

TESK_RAW_SEAT_EXPORT int udev_monitor_enable_receiving(udev_monitor* monitor) {
    if (!monitor)
        return -EINVAL;
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    monitor->receiving = true;
    return 0;
}

TESK_RAW_SEAT_EXPORT int udev_monitor_get_fd(udev_monitor* monitor) {
    // A missing monitor yields the negated error as the return value; errno is left alone.
    return monitor ? monitor->readable.descriptor() : -EINVAL;
}

TESK_RAW_SEAT_EXPORT udev_device* udev_monitor_receive_device(udev_monitor* monitor) {
    if (!monitor)
        return nullptr;
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    if (monitor->events.empty()) {
        errno = EAGAIN;
        return nullptr;
    }
    // The queue's reference passes to the caller, so the count is not raised here and the caller
    // owes one udev_device_unref.
    udev_device* device = monitor->events.front();
    monitor->events.pop_front();
    // The flag goes down only with the last event. With two queued, the first call leaves one and
    // the descriptor stays readable, so a polling caller comes back for it.
    if (monitor->events.empty())
        monitor->readable.lower();
    return device;
}

TESK_RAW_SEAT_EXPORT udev_monitor* udev_monitor_ref(udev_monitor* monitor) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    if (monitor)
        ++monitor->references;
    return monitor;
}

TESK_RAW_SEAT_EXPORT udev_monitor* udev_monitor_unref(udev_monitor* monitor) {
    auto& seat = TeskRawSeat::Seat::instance();
    const std::lock_guard lock(seat.mutex());
    if (!monitor || --monitor->references > 0)
        return nullptr;
    // The seat must forget the monitor before it is freed. Events nobody received still hold a
    // reference each, given back next, and the monitor's own context reference goes last.
    seat.removeMonitor(monitor);
    for (auto* device : monitor->events)
        TeskRawSeat::releaseUdevDevice(device);
    TeskRawSeat::releaseUdev(monitor->context);
    delete monitor;
    return nullptr;
}

TESK_RAW_SEAT_EXPORT udev_device* udev_device_ref(udev_device* device) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    if (device)
        ++device->references;
    return device;
}

TESK_RAW_SEAT_EXPORT udev_device* udev_device_unref(udev_device* device) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    TeskRawSeat::releaseUdevDevice(device);
    return nullptr;
}

TESK_RAW_SEAT_EXPORT const char* udev_device_get_property_value(udev_device* device,
                                                               const char* key) {
    if (!device || !key)
        return nullptr;
    const auto found = device->properties.find(key);
    return found == device->properties.end() ? nullptr : found->second.c_str();
}

TESK_RAW_SEAT_EXPORT const char* udev_device_get_syspath(udev_device* device) {
    // Unlike the fields below, a syspath that is set but empty comes back as an empty string; only
    // an unset one is null.
    return device && device->syspath ? device->syspath->c_str() : nullptr;
}

TESK_RAW_SEAT_EXPORT const char* udev_device_get_sysname(udev_device* device) {
    return device ? textOrNull(device->sysname) : nullptr;
}

TESK_RAW_SEAT_EXPORT const char* udev_device_get_subsystem(udev_device* device) {
    return device ? textOrNull(device->subsystem) : nullptr;
}

TESK_RAW_SEAT_EXPORT const char* udev_device_get_action(udev_device* device) {
    return device ? textOrNull(device->action) : nullptr;
}

TESK_RAW_SEAT_EXPORT const char* udev_device_get_devnode(udev_device* device) {
    return device ? textOrNull(device->devnode) : nullptr;
}

} // extern "C"
