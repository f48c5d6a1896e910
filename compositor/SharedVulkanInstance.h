#pragma once

#include <vulkan/vulkan_core.h>

#include <thread>

namespace Tesk {

// The one Vulkan instance the process's Wayland windows share. Creating an
// instance loads every installed driver (tens of milliseconds), and each
// instance made and destroyed leaves some of the drivers' memory behind, so
// it is made once, ahead of the first window when asked to start early, and
// kept until the compositor goes. Main thread only; the early start runs on
// a thread of its own that every other call waits for.
class SharedVulkanInstance {
public:
    SharedVulkanInstance() = default;
    ~SharedVulkanInstance();
    SharedVulkanInstance(const SharedVulkanInstance&) = delete;
    SharedVulkanInstance& operator=(const SharedVulkanInstance&) = delete;

    // Begins making the instance on another thread, unless it exists or is
    // being made.
    void startEarly();
    // The instance, made now when none exists (a failed early start is
    // tried again); null when the driver refuses one.
    VkInstance get();
    // Destroys the instance; every surface made on it must be gone.
    void reset();

private:
    void finishEarlyStart();

    std::thread starter_;
    VkInstance instance_ = VK_NULL_HANDLE;
};

} // namespace Tesk
