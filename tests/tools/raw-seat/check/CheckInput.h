#pragma once

#include <string>
#include <vector>

struct libinput;
struct libinput_event;
struct udev;
struct udev_monitor;

// The input side: a udev monitor of the "drm" subsystem and a libinput
// context of seat0 whose devices are opened through callbacks, every event
// turned into one line of text.
class CheckInput {
public:
    ~CheckInput();

    bool setUp(std::string& error);
    int inputDescriptor() const;
    int monitorDescriptor() const;
    // Dispatches and describes every queued event.
    std::vector<std::string> dispatch();
    // One line per waiting hot-plug event: "hotplug <sysname> <action>".
    std::vector<std::string> hotplugs();
    void suspend();
    int resume();

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    libinput* input_ = nullptr;
};

// The line of one event: what it is, its device's sysname and its values.
std::string describeEvent(libinput_event* event);
