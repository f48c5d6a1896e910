/*
 * Runs the per-device bookkeeping: a present tracker per swapchain handle, the submission stall,
 * the loss flag and one queue for the layer's own use. mutex_ guards the tracker map and the
 * creation of the stall, while the loss flag and the queue are atomics read without it. Trackers
 * are shared, so a waiter can keep one after its map entry is gone.
 */
#include "tools/vulkan-layer/DeviceState.h"

#include "tools/vulkan-layer/InstanceState.h"
#include "tools/vulkan-layer/PresentTracker.h"

#include <vector>

namespace TeskVulkanLayer {
namespace {

// How long device destruction waits for the layer's own fences; the
// application has waited for its work already, so this only bounds a hang.
constexpr uint64_t fenceDrainTimeoutNs = 5'000'000'000;

} // namespace

// fences_ is built from the member next_, which must therefore stay declared before it.
DeviceState::DeviceState(std::shared_ptr<InstanceState> instance, VkDevice device,
                         const DeviceDispatch& next, EmulatedExtensions emulated,
                         bool presentWaitEnabled)
    : instance_(std::move(instance))
    , device_(device)
    , next_(next)
    , emulated_(emulated)
    , presentWaitEnabled_(presentWaitEnabled)
    , fences_(device, next_) {}

DeviceState::~DeviceState() = default;

void DeviceState::rememberQueue(VkQueue queue) {
    VkQueue none = VK_NULL_HANDLE;
    // The exchange succeeds only while no queue is stored, so the first one wins.
    anyQueue_.compare_exchange_strong(none, queue);
}

VkQueue DeviceState::anyQueue() const {
    return anyQueue_;
}

bool DeviceState::offersPresentWait() const {
    // An emulated extension counts only if the application enabled it; otherwise the driver's
    // entry point decides.
    return emulated_.presentWait ? presentWaitEnabled_ : next_.waitForPresent != nullptr;
}

std::shared_ptr<PresentTracker> DeviceState::tracker(VkSwapchainKHR swapchain) {
    std::lock_guard lock(mutex_);
    auto& tracker = trackers_[swapchain];
    if (!tracker)
        tracker = std::make_shared<PresentTracker>(*this);
    return tracker;
}

void DeviceState::swapchainCreated(VkSwapchainKHR swapchain, VkSwapchainKHR oldSwapchain) {
    std::lock_guard lock(mutex_);
    // Replaces any entry, as a driver may reuse the handle of a destroyed swapchain.
    if (swapchain)
        trackers_[swapchain] = std::make_shared<PresentTracker>(*this);
    // Runs after a failed creation too, since Vulkan retires the old swapchain either way.
    if (const auto old = trackers_.find(oldSwapchain); old != trackers_.end())
        old->second->retire();
}

void DeviceState::swapchainDestroyed(VkSwapchainKHR swapchain) {
    std::lock_guard lock(mutex_);
    if (const auto it = trackers_.find(swapchain); it != trackers_.end())
        it->second->destroy();
}

SubmissionStall& DeviceState::stall() {
    std::lock_guard lock(mutex_);
    if (!stall_)
        stall_ = std::make_unique<SubmissionStall>(device_, next_);
    return *stall_;
}

void DeviceState::markLost() {
    // Set before the waking, so that a woken waiter already finds lost() true.
    lost_ = true;
    std::lock_guard lock(mutex_);
    for (const auto& [swapchain, tracker] : trackers_)
        tracker->wakeAll();
}

void DeviceState::shutdown() {
    {
        std::lock_guard lock(mutex_);
        for (const auto& [swapchain, tracker] : trackers_)
            tracker->destroy();
        trackers_.clear();
    }
    // Outside the lock, since this wait may last up to 5 s.
    fences_.destroyAll(fenceDrainTimeoutNs);
    displaySwapchains_.clear();
    stall_.reset();
}

} // namespace TeskVulkanLayer
