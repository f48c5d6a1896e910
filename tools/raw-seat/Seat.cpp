/*
 * Spreads simulated hot-plugs and input over the registered udev monitors and libinput contexts.
 * Both paths filter the receivers, append to each one's own queue and then raise its flag, so that
 * a caller polling the descriptor wakes up. The registered pointers aren't owned here: each has to
 * be removed before its object goes away. Nothing here takes the mutex, so callers must already
 * hold it.
 */
#include "tools/raw-seat/Seat.h"

#include "tools/raw-seat/InputContext.h"
#include "tools/raw-seat/UdevObjects.h"

#include <algorithm>

namespace TeskRawSeat {
namespace {

// An empty filter list lets every subsystem through.
bool watches(const udev_monitor& monitor, const std::string& subsystem) {
    return monitor.subsystems.empty() ||
           std::find(monitor.subsystems.begin(), monitor.subsystems.end(), subsystem) !=
               monitor.subsystems.end();
}

udev_device* hotplugDevice(udev* context, const std::string& card) {
    udev_device* device = newUdevDevice(context);
    device->syspath = "/sys/devices/platform/raw-seat/drm/" + card;
    device->sysname = card;
    device->subsystem = "drm";
    device->action = "change";
    device->devnode = "/dev/dri/" + card;
    device->properties = {{"ACTION", "change"}, {"SUBSYSTEM", "drm"},
                          {"DEVNAME", device->devnode}, {"HOTPLUG", "1"}};
    return device;
}

// The device is open, or will be at the next dispatch.
bool knows(libinput& context, const std::string& sysname) {
    // A device added but not yet dispatched counts too, so a key injected right after the addition
    // queues behind it instead of being dropped.
    return findOpenDevice(context, sysname) ||
           std::any_of(context.pending.begin(), context.pending.end(), [&](const auto& waiting) {
               return waiting.kind == InputHappening::Kind::Added && waiting.sysname == sysname;
           });
}

} // namespace

Seat& Seat::instance() {
    static Seat* const seat = new Seat();
    return *seat;
}

void Seat::addMonitor(udev_monitor* monitor) {
    monitors_.push_back(monitor);
}

void Seat::removeMonitor(udev_monitor* monitor) {
    monitors_.erase(std::remove(monitors_.begin(), monitors_.end(), monitor), monitors_.end());
}

void Seat::addInput(libinput* context) {
    inputs_.push_back(context);
}

void Seat::removeInput(libinput* context) {
    inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), context), inputs_.end());
}

int Seat::hotplug(const std::string& card) {
    int reached = 0;
    for (auto* monitor : monitors_) {
        if (!monitor->receiving || !watches(*monitor, "drm"))
            continue;
        // Each monitor gets a device object of its own, made in that monitor's udev context.
        monitor->events.push_back(hotplugDevice(monitor->context, card));
        monitor->readable.raise();
        ++reached;
    }
    return reached;
}

int Seat::inject(const InputHappening& happening) {
    int reached = 0;
    for (auto* context : inputs_) {
        if (context->seat.empty() || context->suspended)
            continue;
        // Additions and removals skip this check: a device being added isn't open yet, so the
        // check would hold back every new one.
        if (happening.kind == InputHappening::Kind::Event && !knows(*context, happening.sysname))
            continue;
        context->pending.push_back(happening);
        context->readable.raise();
        ++reached;
    }
    return reached;
}

} // namespace TeskRawSeat
