// libinput's device calls: references, names, capabilities and the udev
// device, as the fake device's description gives them.

#include "tools/raw-seat/EntryPointExport.h"
#include "tools/raw-seat/InputContext.h"
#include "tools/raw-seat/Seat.h"
#include "tools/raw-seat/UdevObjects.h"

extern "C" {

// The count is changed under the seat's lock because events and dispatching change it too. The
// device must not be null.
TESK_RAW_SEAT_EXPORT libinput_device* libinput_device_ref(libinput_device* device) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    TeskRawSeat::referenceDevice(device);
    return device;
}

TESK_RAW_SEAT_EXPORT libinput_device* libinput_device_unref(libinput_device* device) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    // Read before the release, which may delete the device. The caller gets null when its
    // reference was the last.
    const bool last = device->references == 1;
    TeskRawSeat::releaseDevice(device);
    return last ? nullptr : device;
}

TESK_RAW_SEAT_EXPORT void libinput_device_set_user_data(libinput_device* device, void* user_data) {
    device->userData = user_data;
}

TESK_RAW_SEAT_EXPORT void* libinput_device_get_user_data(libinput_device* device) {
    return device->userData;
}

TESK_RAW_SEAT_EXPORT libinput* libinput_device_get_context(libinput_device* device) {
    return device->context;
}

// The text belongs to the device, so the pointer is good only while a reference keeps the device
// alive. The same holds for the name below.
TESK_RAW_SEAT_EXPORT const char* libinput_device_get_sysname(libinput_device* device) {
    return device->sysname.c_str();
}

TESK_RAW_SEAT_EXPORT const char* libinput_device_get_name(libinput_device* device) {
    return device->description.name.c_str();
}

TESK_RAW_SEAT_EXPORT unsigned int libinput_device_get_id_product(libinput_device*) {
    return 0;
}

TESK_RAW_SEAT_EXPORT unsigned int libinput_device_get_id_vendor(libinput_device*) {
    return 0;
}

TESK_RAW_SEAT_EXPORT const char* libinput_device_get_output_name(libinput_device*) {
    return nullptr;
}

TESK_RAW_SEAT_EXPORT udev_device* libinput_device_get_udev_device(libinput_device* device) {
    const std::lock_guard lock(TeskRawSeat::Seat::instance().mutex());
    if (!device->udevDevice)
        return nullptr;
    // The caller gets a reference of its own to give back; the device keeps the one it releases
    // when it is deleted.
    ++device->udevDevice->references;
    return device->udevDevice;
}

// Uses the bit layout of parseCapabilities: with capabilities 6, touch (value 2) tests bit 4 and
// gives 1, while keyboard (value 0) tests bit 1 and gives 0.
TESK_RAW_SEAT_EXPORT int libinput_device_has_capability(libinput_device* device,
                                                      libinput_device_capability capability) {
    return (device->description.capabilities & (1u << capability)) != 0 ? 1 : 0;
}

} // extern "C"
