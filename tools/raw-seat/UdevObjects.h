#pragma once

// The stand-in's own definitions of libudev's opaque types (libudev.h
// declares them without contents).

#include "tools/raw-seat/ReadableFlag.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct udev {
    int references = 1;
};

struct udev_device {
    int references = 1;
    udev* context = nullptr;
    std::optional<std::string> syspath;
    std::string sysname;
    std::string subsystem;
    std::string action;
    std::string devnode;
    std::map<std::string, std::string> properties;
};

struct udev_monitor {
    int references = 1;
    udev* context = nullptr;
    bool receiving = false;
    std::vector<std::string> subsystems; // empty: every subsystem
    std::deque<udev_device*> events;     // each holds one reference
    TeskRawSeat::ReadableFlag readable;  // raised while events wait
};

namespace TeskRawSeat {

udev* referenceUdev(udev* context);
void releaseUdev(udev* context);
udev_device* newUdevDevice(udev* context);
void releaseUdevDevice(udev_device* device);

} // namespace TeskRawSeat
