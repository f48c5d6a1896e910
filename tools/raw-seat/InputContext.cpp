/*
 * Turns fake device files into open libinput devices and queued events. A device is opened through
 * the caller's callback, described from that descriptor, put in context.devices and announced by
 * an added event; dispatchPending then turns waiting happenings into events for open devices. Each
 * queued event takes a reference on its device, and leaving the device list gives one up, so a
 * removed device lives on until its last event is destroyed.
 */
#include "tools/raw-seat/InputContext.h"

#include "tools/raw-seat/DescriptorFile.h"
#include "tools/raw-seat/UdevObjects.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace TeskRawSeat {
namespace {

const std::string inputDirectory = "/dev/input/";

// Reads from offset 0 with pread, so the result does not depend on the descriptor's file position,
// which stays unmoved.
std::string readWhole(int descriptor) {
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(descriptor, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and read errors other than EINTR both end here with the text so far, and the
        // parser judges whether that is enough.
        if (got <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
}

udev_device* udevDeviceFor(libinput& context, const libinput_device& device) {
    udev_device* found = newUdevDevice(context.udevContext);
    // For event3 the fallback is /sys/devices/virtual/input/input3/event3. It is built even when
    // the description has a syspath, so sysname must be at least as long as "event" or substr
    // throws.
    found->syspath = device.description.syspath.value_or(
        "/sys/devices/virtual/input/input" + device.sysname.substr(std::string("event").size()) + "/" +
        device.sysname);
    found->sysname = device.sysname;
    found->subsystem = "input";
    found->devnode = inputDirectory + device.sysname;
    found->properties = device.description.properties;
    return found;
}

// The event's device reference is given back in destroyEvent. The queue owns the event until
// libinput_get_event hands it out.
void queueEvent(libinput& context, libinput_event_type type, libinput_device* device,
                const InputEventData& data) {
    auto* event = new libinput_event{};
    event->context = &context;
    event->type = type;
    event->device = device;
    event->data = data;
    referenceDevice(device);
    context.queue.push_back(event);
}

void closeDevice(libinput& context, libinput_device* device, RequestLog& log) {
    context.interface.close_restricted(device->descriptor, context.userData);
    device->descriptor = -1;
    log.addNote("libinput close " + inputDirectory + device->sysname);
    // The device must be in the list, since erasing the end iterator is undefined.
    context.devices.erase(std::find(context.devices.begin(), context.devices.end(), device));
    // Queued before the release below, so the event's own reference keeps the device alive for
    // whoever reads the removal.
    queueEvent(context, LIBINPUT_EVENT_DEVICE_REMOVED, device, {});
    releaseDevice(device);
}

// Opens a device through the caller's callback and reads its description
// from the descriptor; none (and nothing left open) when either fails.
libinput_device* openAndDescribe(libinput& context, const std::string& sysname,
                                 RequestLog& log) {
    const std::string path = inputDirectory + sysname;
    const int descriptor = context.interface.open_restricted(
        path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC, context.userData);
    log.add("libinput open " + path, descriptor < 0 ? descriptor : 0);
    if (descriptor < 0)
        return nullptr;
    auto* device = new libinput_device{};
    try {
        device->description = InputDeviceDescription::parse(readWhole(descriptor));
    } catch (const InputDescriptionError& malformed) {
        log.addNote("libinput " + path + " malformed: " + malformed.what());
        context.interface.close_restricted(descriptor, context.userData);
        // There is no udev device yet and no event refers to this one, so a plain delete does
        // instead of releaseDevice.
        delete device;
        return nullptr;
    }
    device->context = &context;
    device->sysname = sysname;
    device->descriptor = descriptor;
    device->udevDevice = udevDeviceFor(context, *device);
    return device;
}

void addDevice(libinput& context, const std::string& sysname, RequestLog& log) {
    // Keeps one open device per name: a node found by the directory scan and then also reported as
    // added gives no second event.
    if (findOpenDevice(context, sysname))
        return;
    libinput_device* device = openAndDescribe(context, sysname, log);
    if (!device)
        return;
    context.devices.push_back(device);
    queueEvent(context, LIBINPUT_EVENT_DEVICE_ADDED, device, {});
}

} // namespace

std::vector<std::string> presentDevices() {
    std::vector<std::pair<int, std::string>> numbered;
    if (DIR* directory = opendir(inputDirectory.c_str())) {
        while (const dirent* entry = readdir(directory)) {
            if (const auto number = numberAfter(entry->d_name, "event"))
                numbered.emplace_back(*number, entry->d_name);
        }
        closedir(directory);
    }
    // Sorting by number puts event2 before event10, which sorting by name would reverse. A
    // directory that cannot be opened gives an empty list.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::string> names;
    for (auto& [number, name] : numbered)
        names.push_back(std::move(name));
    return names;
}

void openPresentDevices(libinput& context, RequestLog& log) {
    for (const auto& sysname : presentDevices())
        addDevice(context, sysname, log);
}

void closeAllDevices(libinput& context, RequestLog& log) {
    // closeDevice erases from the list, which would invalidate an iterator, so the loop takes the
    // front each time.
    while (!context.devices.empty())
        closeDevice(context, context.devices.front(), log);
}

libinput_device* findOpenDevice(libinput& context, const std::string& sysname) {
    for (auto* device : context.devices) {
        if (device->sysname == sysname)
            return device;
    }
    return nullptr;
}

void dispatchPending(libinput& context, RequestLog& log) {
    context.readable.lower();
    while (!context.pending.empty()) {
        InputHappening happening = std::move(context.pending.front());
        // Happenings are handled in arrival order: input before a removal still becomes an event,
        // while input after it finds no open device and is dropped.
        context.pending.pop_front();
        if (happening.kind == InputHappening::Kind::Added) {
            addDevice(context, happening.sysname, log);
        } else if (auto* device = findOpenDevice(context, happening.sysname)) {
            if (happening.kind == InputHappening::Kind::Removed)
                closeDevice(context, device, log);
            else
                queueEvent(context, happening.type, device, happening.data);
        }
    }
}

void referenceDevice(libinput_device* device) {
    ++device->references;
}

void releaseDevice(libinput_device* device) {
    if (--device->references > 0)
        return;
    releaseUdevDevice(device->udevDevice);
    delete device;
}

void destroyEvent(libinput_event* event) {
    if (event->device)
        releaseDevice(event->device);
    delete event;
}

// Closes the devices without closeDevice, as nobody is left to read removal events. Devices named
// by queued events survive the first loop and go with the last of those events in the second.
// Events the caller has already taken are not in the queue and are not freed here.
void destroyContext(libinput* context, RequestLog& log) {
    for (auto* device : context->devices) {
        context->interface.close_restricted(device->descriptor, context->userData);
        log.addNote("libinput close " + inputDirectory + device->sysname);
        device->descriptor = -1;
        releaseDevice(device);
    }
    for (auto* event : context->queue)
        destroyEvent(event);
    releaseUdev(context->udevContext);
    delete context;
}

} // namespace TeskRawSeat
