#pragma once

#include "tools/vulkan-layer/DeviceDispatch.h"
#include "tools/vulkan-layer/DisplaySwapchain.h"
#include "tools/vulkan-layer/EmulatedExtensions.h"
#include "tools/vulkan-layer/FencePool.h"
#include "tools/vulkan-layer/HandleMap.h"
#include "tools/vulkan-layer/SubmissionStall.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace TeskVulkanLayer {

class InstanceState;
class PresentTracker;

// What the layer keeps per VkDevice: the next layer's entry points, which
// present extensions it provides, and the present ids of its swapchains.
class DeviceState {
public:
    DeviceState(std::shared_ptr<InstanceState> instance, VkDevice device,
                const DeviceDispatch& next, EmulatedExtensions emulated, bool presentWaitEnabled);
    ~DeviceState();
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    VkDevice handle() const { return device_; }
    const DeviceDispatch& next() const { return next_; }
    InstanceState& instance() { return *instance_; }
    const EmulatedExtensions& emulated() const { return emulated_; }
    FencePool& fences() { return fences_; }
    // Whether the device hands out vkWaitForPresentKHR.
    bool offersPresentWait() const;
    // Whether this layer answers present waits (and so follows present ids).
    bool tracksPresents() const { return emulated_.presentWait; }

    // The tracker of a swapchain, made on first use.
    std::shared_ptr<PresentTracker> tracker(VkSwapchainKHR swapchain);
    // A swapchain was made (null when its creation failed) with `oldSwapchain`.
    void swapchainCreated(VkSwapchainKHR swapchain, VkSwapchainKHR oldSwapchain);
    void swapchainDestroyed(VkSwapchainKHR swapchain);

    // The swapchains on emulated displays.
    HandleMap<VkSwapchainKHR, DisplaySwapchain>& displaySwapchains() { return displaySwapchains_; }
    // A queue the application got, for the layer's own submissions; null before.
    void rememberQueue(VkQueue queue);
    VkQueue anyQueue() const;

    // What holds submissions back ("stall="), made on first use.
    SubmissionStall& stall();

    // A call answered VK_ERROR_DEVICE_LOST: present waits answer it from now on.
    void markLost();
    bool lost() const { return lost_; }

    // Before vkDestroyDevice: wakes every waiter, destroys the layer's fences
    // and waits for the held submissions.
    void shutdown();

private:
    std::shared_ptr<InstanceState> instance_;
    VkDevice device_;
    DeviceDispatch next_;
    EmulatedExtensions emulated_;
    bool presentWaitEnabled_;
    FencePool fences_;
    std::atomic<bool> lost_{false};
    std::atomic<VkQueue> anyQueue_{VK_NULL_HANDLE};
    HandleMap<VkSwapchainKHR, DisplaySwapchain> displaySwapchains_;
    std::mutex mutex_;
    // Destroyed swapchains stay until their handle comes back, so that a
    // late wait on one answers VK_ERROR_OUT_OF_DATE_KHR.
    std::unordered_map<VkSwapchainKHR, std::shared_ptr<PresentTracker>> trackers_;
    std::unique_ptr<SubmissionStall> stall_;
};

} // namespace TeskVulkanLayer
