/*
 * Creates, hands out and destroys one Vulkan instance, optionally starting its creation early on a
 * thread. The public methods take the mutex, and get and reset join that thread before they touch
 * the instance.
 */
#include "compositor/SharedVulkanInstance.h"

#include "app/Debug.h"
#include "renderer/VulkanRenderer.h"

#include <pthread.h>

#include <system_error>

namespace Tesk {

SharedVulkanInstance::~SharedVulkanInstance() {
    reset();
}

VkInstance SharedVulkanInstance::make() {
    const VkInstance instance =
        Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
    if (instance != VK_NULL_HANDLE) {
        Vorel::Debug::stream(Vorel::Debug::Channel::Vulkan)
            << "[vulkan] Created the Vulkan instance the windows share\n";
    }
    return instance;
}

void SharedVulkanInstance::startEarly() {
    const std::lock_guard lock(mutex_);
    // The starter's result is only read once it has been joined.
    if (starter_.joinable() || instance_ != VK_NULL_HANDLE) {
        // A thread that has finished but was not joined is still joinable, so a second call starts
        // nothing.
        return;
    }
    try {
        starter_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "vk-instance");
            // Written without the mutex: get and reset hold it while they join this thread, and
            // locking here would deadlock.
            instance_ = make();
        });
    } catch (const std::system_error&) {
        // No thread to spare: the first window makes the instance itself.
    }
}

VkInstance SharedVulkanInstance::get() {
    const std::lock_guard lock(mutex_);
    finishEarlyStart();
    if (instance_ == VK_NULL_HANDLE) {
        instance_ = make();
    }
    return instance_;
}

void SharedVulkanInstance::reset() {
    const std::lock_guard lock(mutex_);
    finishEarlyStart();
    if (instance_ != VK_NULL_HANDLE && !keptToProcessEnd_) {
        vkDestroyInstance(instance_, nullptr);
        // Null lets a later get make a new instance and keeps the destructor's reset from
        // destroying this one twice.
        instance_ = VK_NULL_HANDLE;
    }
}

void SharedVulkanInstance::keepToProcessEnd() {
    const std::lock_guard lock(mutex_);
    keptToProcessEnd_ = true;
}

void SharedVulkanInstance::finishEarlyStart() {
    if (starter_.joinable()) {
        starter_.join();
    }
}

} // namespace Tesk
