/*
 * C entry points for focusing and placing windows and for listing and binding raw displays and
 * input devices. Focus, position and display discovery go through the compositor, while the device
 * calls talk to the raw session directly. The list calls share one convention: they fill what fits
 * and return the full count, or -1 when the list can't be had.
 */
#include "compositor/tesk_compositor.h"

#include "app/CApiGuard.h"
#include "app/Point.h"
#include "compositor/CApiText.h"
#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using Tesk::guardCApi;

namespace {

constexpr int32_t waylandBackend = 0;
constexpr int32_t rawBackend = 1;

void fill(TeskDisplayInfo& info, const Tesk::OutputMetadata& output) {
    // Zeroing first gives a defined value to whatever the lines below do not set.
    std::memset(&info, 0, sizeof info);
    Tesk::copyCText(info.display, sizeof info.display, output.id);
    Tesk::copyCText(info.name, sizeof info.name, output.name);
    info.physical_width_mm = output.physicalWidthMm;
    info.physical_height_mm = output.physicalHeightMm;
    info.width = output.width;
    info.logical_width = output.width;
    info.height = output.height;
    info.logical_height = output.height;
    // The rate stays in millihertz, so 60 Hz is passed on as 60000.
    info.refresh_rate = output.refreshMilliHz;
    // A raw output shows one logical unit per pixel.
    info.scale_factor = 1;
}

void fill(TeskInputDeviceInfo& info, const Tesk::RawInputDevice& device) {
    std::memset(&info, 0, sizeof info);
    Tesk::copyCText(info.deviceId, sizeof info.deviceId, device.id);
    Tesk::copyCText(info.name, sizeof info.name, device.name);
    Tesk::copyCText(info.display, sizeof info.display, device.display);
    info.capabilities = device.capabilities;
}

// Fills the first records the caller has room for; the count of all items.
template <typename Record, typename Item>
int32_t report(Record* out, int32_t capacity, const std::vector<Item>& items) {
    // A null buffer or a capacity of 0 writes nothing but still gets the count, so a caller can
    // ask for the size first. With 7 items and a capacity of 4, four records are filled and 7 is
    // returned.
    if (out != nullptr && capacity > 0) {
        const auto filled = std::min<std::size_t>(items.size(), capacity);
        for (std::size_t index = 0; index < filled; ++index) {
            fill(out[index], items[index]);
        }
    }
    return static_cast<int32_t>(items.size());
}

std::shared_ptr<Tesk::RawDisplaySession> liveRawSession() {
    Tesk::Compositor* compositor = Tesk::compositorService();
    // The compositor holds the session weakly; the locked pointer keeps it alive until the caller
    // is done with it.
    return compositor ? compositor->rawSession.lock() : nullptr;
}

} // namespace

bool tesk_focus_window(uint32_t window) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = Tesk::compositorService();
        return compositor != nullptr && compositor->focusWindow(window);
    });
}

bool tesk_set_output_position(uint32_t window, int32_t x, int32_t y) {
    return guardCApi(false, [&] {
        Tesk::Compositor* compositor = Tesk::compositorService();
        return compositor != nullptr &&
               compositor->positionWindow(
                   window, Point(static_cast<float>(x), static_cast<float>(y)));
    });
}

int32_t tesk_list_displays_for_backend(int32_t backend, TeskDisplayInfo* out, int32_t capacity) {
    if (backend == waylandBackend) {
        return tesk_list_displays(out, capacity);
    }
    return guardCApi<int32_t>(-1, [&]() -> int32_t {
        Tesk::Compositor* compositor = Tesk::compositorService();
        // A backend that is neither of the two constants is refused here too.
        if (backend != rawBackend || compositor == nullptr) {
            return -1;
        }
        std::string error;
        const std::vector<Tesk::OutputMetadata> outputs = compositor->discoverRaw(error);
        // The error text alone tells failure from an empty result: no outputs and no error gives
        // 0.
        return error.empty() ? report(out, capacity, outputs) : -1;
    });
}

int32_t tesk_list_input_devices(TeskInputDeviceInfo* out, int32_t capacity) {
    return guardCApi<int32_t>(-1, [&]() -> int32_t {
        const auto session = liveRawSession();
        // Here 0 means a session without devices, and -1 no session.
        return session ? report(out, capacity, session->devices()) : -1;
    });
}

bool tesk_set_input_device_output(const char* deviceId, const char* output) {
    return guardCApi(false, [&] {
        const auto session = liveRawSession();
        // A null output is passed as the empty string, which unbinds the device.
        return session != nullptr && deviceId != nullptr &&
               session->mapDevice(deviceId, output ? output : "");
    });
}
