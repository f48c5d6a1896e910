#include "compositor/SharedVulkanInstance.h"

#include "renderer/VulkanRenderer.h"

#include <pthread.h>

namespace Tesk {

namespace {

VkInstance makeWaylandInstance() {
    return Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
}

} // namespace

SharedVulkanInstance::~SharedVulkanInstance() {
    reset();
}

void SharedVulkanInstance::startEarly() {
    if (instance_ != VK_NULL_HANDLE || starter_.joinable()) {
        return;
    }
    starter_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "vk-instance");
        instance_ = makeWaylandInstance();
    });
}

VkInstance SharedVulkanInstance::get() {
    finishEarlyStart();
    if (instance_ == VK_NULL_HANDLE) {
        instance_ = makeWaylandInstance();
    }
    return instance_;
}

void SharedVulkanInstance::reset() {
    finishEarlyStart();
    if (instance_ != VK_NULL_HANDLE) {
        vkDestroyInstance(instance_, nullptr);
        instance_ = VK_NULL_HANDLE;
    }
}

void SharedVulkanInstance::finishEarlyStart() {
    if (starter_.joinable()) {
        starter_.join();
    }
}

} // namespace Tesk
