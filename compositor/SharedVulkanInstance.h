#pragma once

#include <vulkan/vulkan_core.h>

#include <mutex>
#include <thread>

namespace Tesk {

// The one Vulkan instance the process's Wayland windows share. Creating an
// instance loads every installed driver (tens of milliseconds, seconds on a
// busy machine), and each instance made and destroyed leaves some of the
// drivers' memory behind, so it is made once, when a script first reaches
// for windows or at the first window, and kept until the compositor goes.
// A process that never asks for it never loads a driver.
class SharedVulkanInstance {
public:
    SharedVulkanInstance() = default;
    ~SharedVulkanInstance();
    SharedVulkanInstance(const SharedVulkanInstance&) = delete;
    SharedVulkanInstance& operator=(const SharedVulkanInstance&) = delete;

    // Begins making the instance on a thread of its own ("vk-instance"),
    // unless it exists or is being made. Any thread.
    void startEarly();
    // The instance, made now when none exists (a failed early start is
    // tried again); null when the driver refuses one. Main thread.
    VkInstance get();
    // Destroys the instance; every surface made on it must be gone. Main
    // thread.
    void reset();
    // A device made on the instance still runs work that no one waits for:
    // the instance is never destroyed, the process's end takes it. Main
    // thread.
    void keepToProcessEnd();

private:
    // Waits for an early start under way; the mutex is held. The wait is bounded by the
    // loader's opening of the installed drivers: an instance creation
    // cannot be cut short.
    void finishEarlyStart();
    static VkInstance make();

    std::mutex mutex_;
    std::thread starter_;
    // Written by the starter while it runs, read once it has been joined.
    VkInstance instance_ = VK_NULL_HANDLE;
    bool keptToProcessEnd_ = false;
};

} // namespace Tesk
