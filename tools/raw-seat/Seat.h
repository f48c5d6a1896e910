#pragma once

#include "tools/raw-seat/DrmMasters.h"
#include "tools/raw-seat/InputObjects.h"
#include "tools/raw-seat/RequestLog.h"
#include "tools/raw-seat/VirtualTerminals.h"

#include <mutex>
#include <string>
#include <vector>

struct udev_monitor;

namespace TeskRawSeat {

// The one seat of the process: consoles, DRM master, the udev monitors and
// libinput contexts made so far, and the request log. The product's calls
// and the control's commands reach it from different threads: hold
// `mutex()` while using anything else of it. Never destroyed, since the
// control thread may still use it while the process exits.
class Seat {
public:
    static Seat& instance();

    // Recursive: the caller's open and close callbacks may come back in.
    std::recursive_mutex& mutex() { return mutex_; }
    RequestLog& log() { return log_; }
    VirtualTerminals& terminals() { return terminals_; }
    DrmMasters& masters() { return masters_; }

    void addMonitor(udev_monitor* monitor);
    void removeMonitor(udev_monitor* monitor);
    void addInput(libinput* context);
    void removeInput(libinput* context);
    const std::vector<libinput*>& inputs() const { return inputs_; }

    // One udev event per receiving monitor that watches "drm": the card
    // "cardN" changed. Returns how many monitors it reached.
    int hotplug(const std::string& card);
    // Hands a happening to every context that has a seat and is not
    // suspended (events only to those that have the device open). Returns
    // how many contexts it reached.
    int inject(const InputHappening& happening);

private:
    Seat() = default;

    std::recursive_mutex mutex_;
    RequestLog log_;
    VirtualTerminals terminals_;
    DrmMasters masters_;
    std::vector<udev_monitor*> monitors_;
    std::vector<libinput*> inputs_;
};

} // namespace TeskRawSeat
