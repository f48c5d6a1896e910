/*
 * Paces a renderer against the GPU with one timeline semaphore and a set of per-frame objects.
 * Submissions made through submit take the next serial and signal it on the timeline; wait and
 * completed turn the counter back into completedSerial, and drainCompleted uses that to run
 * retired callbacks. A frame goes through waitForCurrentFrame, then resetCurrentFrame, then
 * recording and a submission that signals its in-flight fence. Nothing here advances currentFrame,
 * so the caller does. Setup and teardown share null handles as the mark of what was never created.
 */
#include "renderer/VulkanFrameBackend.h"

#include <algorithm>
#include <limits>

namespace Vorel {
namespace {

VkResult createSemaphore(VkDevice device, const void* next, VkSemaphore& semaphore) {
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    info.pNext = next;
    return vkCreateSemaphore(device, &info, nullptr, &semaphore);
}

// The counter starts at 0, which matches serials starting at 1: nothing counts as completed until
// the first submission signals.
VkResult createTimelineSemaphore(VkDevice device, VkSemaphore& semaphore) {
    VkSemaphoreTypeCreateInfo type{};
    type.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
    type.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    type.initialValue = 0;
    return createSemaphore(device, &type, semaphore);
}

VkResult createCommandPool(VkDevice device, std::uint32_t queueFamilyIndex,
                           VkCommandPoolCreateFlags flags, const VkAllocationCallbacks* allocator,
                           VkCommandPool& pool) {
    VkCommandPoolCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    info.flags = flags;
    info.queueFamilyIndex = queueFamilyIndex;
    const VkResult result = vkCreateCommandPool(device, &info, allocator, &pool);
    // Nulling the handle lets shutdown tell a failed pool from a created one and skip it.
    if (result != VK_SUCCESS)
        pool = VK_NULL_HANDLE;
    return result;
}

VkResult createFence(VkDevice device, bool signaled, VkFence& fence) {
    VkFenceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    info.flags = signaled ? VK_FENCE_CREATE_SIGNALED_BIT : 0;
    return vkCreateFence(device, &info, nullptr, &fence);
}

} // namespace

VulkanFrameBackend::~VulkanFrameBackend() {
    shutdown();
}

// Any earlier state is torn down first, including a timeline made by createTimeline and its
// pending callbacks, so a null device or a zero count also leaves the backend empty.
VkResult VulkanFrameBackend::initialize(VkDevice newDevice, std::uint32_t queueFamilyIndex,
                                        std::uint64_t frameCount) {
    shutdown();
    if (!newDevice || frameCount == 0)
        return VK_ERROR_INITIALIZATION_FAILED;
    device = newDevice;
    // The reset flag lets one-shot buffers be reset individually, whereas frame pools are only
    // reset as a whole.
    VkResult result = createCommandPool(device, queueFamilyIndex,
                                        VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT, nullptr,
                                        commandPool);
    if (result == VK_SUCCESS)
        result = createFrames(queueFamilyIndex, frameCount);
    if (result != VK_SUCCESS) {
        shutdown();
        return result;
    }
    currentFrame = 0;
    return VK_SUCCESS;
}

// Returns at the first failure and leaves cleanup to initialize. The vectors are filled with nulls
// beforehand, so if the second of three pools fails, framePools holds one handle and two nulls,
// and shutdown destroys just the one.
VkResult VulkanFrameBackend::createFrames(std::uint32_t queueFamilyIndex,
                                          std::uint64_t frameCount) {
    // One transient pool per frame, reset as a whole, whose commands come
    // from the backend's own memory pool.
    framePools.assign(frameCount, VK_NULL_HANDLE);
    commandBuffers.assign(frameCount, VK_NULL_HANDLE);
    VkResult result = VK_SUCCESS;
    for (std::uint64_t i = 0; i < frameCount; ++i) {
        if ((result = createCommandPool(device, queueFamilyIndex,
                                        VK_COMMAND_POOL_CREATE_TRANSIENT_BIT,
                                        commandMemory_.callbacks(), framePools[i])) != VK_SUCCESS)
            return result;
        VkCommandBufferAllocateInfo allocation{};
        allocation.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocation.commandPool = framePools[i];
        allocation.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocation.commandBufferCount = 1;
        if ((result = vkAllocateCommandBuffers(device, &allocation, &commandBuffers[i])) !=
            VK_SUCCESS) {
            commandBuffers[i] = VK_NULL_HANDLE;
            return result;
        }
    }
    if ((result = createTimelineSemaphore(device, timeline)) != VK_SUCCESS) {
        timeline = VK_NULL_HANDLE;
        return result;
    }
    imageAvailableSemaphores.assign(frameCount, VK_NULL_HANDLE);
    inFlightFences.assign(frameCount, VK_NULL_HANDLE);
    for (std::uint64_t i = 0; i < frameCount; ++i) {
        if ((result = createSemaphore(device, nullptr, imageAvailableSemaphores[i])) !=
            VK_SUCCESS) {
            imageAvailableSemaphores[i] = VK_NULL_HANDLE;
            return result;
        }
        // Fences start signaled because a frame's first waitForCurrentFrame comes before any
        // submission; an unsignaled fence would make it run into its timeout.
        if ((result = createFence(device, true, inFlightFences[i])) != VK_SUCCESS) {
            inFlightFences[i] = VK_NULL_HANDLE;
            return result;
        }
    }
    return VK_SUCCESS;
}

// Nothing here waits for the GPU, so the caller must have the submitted work finished first:
// semaphores, fences and pools must not be destroyed while in use.
void VulkanFrameBackend::shutdown() {
    if (device) {
        for (VkSemaphore semaphore : imageAvailableSemaphores) {
            if (semaphore)
                vkDestroySemaphore(device, semaphore, nullptr);
        }
        for (VkFence fence : inFlightFences) {
            if (fence)
                vkDestroyFence(device, fence, nullptr);
        }
        // Runs the outstanding callbacks while the device and the command pools still exist, so a
        // callback can still free a command buffer.
        destroyTimeline(device);
        // Destroying a pool frees its command buffers.
        for (VkCommandPool pool : framePools) {
            // The pools were created with these callbacks, and Vulkan requires compatible ones at
            // destruction.
            if (pool)
                vkDestroyCommandPool(device, pool, commandMemory_.callbacks());
        }
        if (commandPool)
            vkDestroyCommandPool(device, commandPool, nullptr);
    } else {
        // Without a device nothing can have run on the GPU: drop, never call.
        retireQueue.clear();
        timeline = VK_NULL_HANDLE;
        resetSerials();
    }
    commandPool = VK_NULL_HANDLE;
    framePools.clear();
    commandBuffers.clear();
    imageAvailableSemaphores.clear();
    inFlightFences.clear();
    currentFrame = 0;
    // With the handle cleared, a second shutdown takes the branch that makes no Vulkan calls.
    device = VK_NULL_HANDLE;
}

// Lets the timeline work without initialize. An existing timeline is kept, and newDevice is
// adopted only when no device is held yet; otherwise the semaphore belongs to the held device.
bool VulkanFrameBackend::createTimeline(VkDevice newDevice) {
    if (timeline)
        return true;
    if (!device)
        device = newDevice;
    if (createTimelineSemaphore(device, timeline) != VK_SUCCESS) {
        timeline = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

// Every retired callback runs first, whatever its serial, so the caller must know the GPU is done
// with what they release. Serials restart because a new timeline counts from 0 again; a stale
// completedSerial would make new work look finished.
void VulkanFrameBackend::destroyTimeline(VkDevice timelineDevice) {
    drainCompleted(timelineDevice, true);
    if (timeline)
        vkDestroySemaphore(timelineDevice, timeline, nullptr);
    timeline = VK_NULL_HANDLE;
    resetSerials();
}

void VulkanFrameBackend::resetSerials() {
    completedSerial = 0;
    nextSerial = 1;
    lastSubmittedSerial = 0;
}

std::uint64_t VulkanFrameBackend::submit(VkQueue queue, const VkSubmitInfo& info, VkFence fence,
                                         VkResult& result) {
    if (!timeline) {
        result = VK_ERROR_INITIALIZATION_FAILED;
        return 0;
    }
    // The serial is consumed even if the queue refuses the submission. Timeline values must only
    // rise, and gaps do no harm: if 5 is refused and 6 completes, waiting for 5 succeeds too.
    const std::uint64_t serial = nextSerial++;
    std::vector<VkSemaphore> signals(info.pSignalSemaphores,
                                     info.pSignalSemaphores + info.signalSemaphoreCount);
    signals.push_back(timeline);
    // Values pair with semaphores by index, and binary semaphores ignore theirs. With one caller
    // semaphore and serial 7, the signals are that semaphore and the timeline, the values 0 and 7.
    // Waits also get 0, so callers should pass binary semaphores only.
    std::vector<std::uint64_t> signalValues(info.signalSemaphoreCount, 0);
    signalValues.push_back(serial);
    const std::vector<std::uint64_t> waitValues(info.waitSemaphoreCount, 0);

    VkTimelineSemaphoreSubmitInfo values{};
    values.sType = VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO;
    // The caller's chain is kept behind this structure, so it must not contain a timeline submit
    // structure of its own.
    values.pNext = info.pNext;
    values.waitSemaphoreValueCount = static_cast<std::uint32_t>(waitValues.size());
    values.pWaitSemaphoreValues = waitValues.data();
    values.signalSemaphoreValueCount = static_cast<std::uint32_t>(signalValues.size());
    values.pSignalSemaphoreValues = signalValues.data();
    VkSubmitInfo extended = info;
    extended.pNext = &values;
    extended.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
    extended.pSignalSemaphores = signals.data();
    result = vkQueueSubmit(queue, 1, &extended, fence);
    if (result != VK_SUCCESS)
        return 0;
    lastSubmittedSerial = serial;
    return serial;
}

// Serial 0 and serials known to be completed return at once, without a Vulkan call. A timeout or
// error is passed on and leaves completedSerial as it was.
VkResult VulkanFrameBackend::wait(VkDevice waitDevice, std::uint64_t serial,
                                  std::uint64_t timeoutNs) {
    if (serial == 0 || serial <= completedSerial)
        return VK_SUCCESS;
    VkSemaphoreWaitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
    info.semaphoreCount = 1;
    info.pSemaphores = &timeline;
    info.pValues = &serial;
    const VkResult result = vkWaitSemaphores(waitDevice, &info, timeoutNs);
    if (result == VK_SUCCESS)
        completedSerial = std::max(completedSerial, serial);
    return result;
}

VkResult VulkanFrameBackend::submitAndWait(VkDevice waitDevice, VkQueue queue,
                                           const VkSubmitInfo& info, std::uint64_t timeoutNs) {
    VkResult result = VK_SUCCESS;
    const std::uint64_t serial = submit(queue, info, VK_NULL_HANDLE, result);
    if (result != VK_SUCCESS)
        return result;
    // A timeout here does not cancel the submission: the GPU may still be using its command
    // buffers and resources.
    return wait(waitDevice, serial, timeoutNs);
}

std::uint64_t VulkanFrameBackend::completed(VkDevice queryDevice) {
    if (!timeline)
        return completedSerial;
    std::uint64_t value = 0;
    // If the query fails, the last known value stands, so completion is never reported too early.
    if (vkGetSemaphoreCounterValue(queryDevice, timeline, &value) == VK_SUCCESS)
        completedSerial = std::max(completedSerial, value);
    return completedSerial;
}

// An entry with serial 0 waits for no submission and runs at the next drain.
void VulkanFrameBackend::retire(std::uint64_t serial, std::function<void()> callback) {
    retireQueue.push_back({serial, std::move(callback)});
}

void VulkanFrameBackend::drainCompleted(VkDevice drainDevice, bool force) {
    const std::uint64_t limit =
        force ? std::numeric_limits<std::uint64_t>::max() : completed(drainDevice);
    // Entries need not be sorted by serial, so the whole queue is scanned. With a limit of 5 and
    // serials 4, 7, 5, the first and last run and 7 stays. A callback must not call retire, since
    // growing the vector would invalidate the iterator.
    for (auto entry = retireQueue.begin(); entry != retireQueue.end();) {
        if (entry->serial > limit) {
            ++entry;
            continue;
        }
        if (entry->callback)
            entry->callback();
        entry = retireQueue.erase(entry);
    }
}

VkResult VulkanFrameBackend::waitForFence(VkFence fence, std::uint64_t timeoutNs) {
    if (!device || !fence)
        return VK_ERROR_INITIALIZATION_FAILED;
    return vkWaitForFences(device, 1, &fence, VK_TRUE, timeoutNs);
}

VkResult VulkanFrameBackend::waitForCurrentFrame(std::uint64_t timeoutNs) {
    const VkFence fence =
        currentFrame < inFlightFences.size() ? inFlightFences[currentFrame] : VK_NULL_HANDLE;
    return waitForFence(fence, timeoutNs);
}

// Call only after the frame's fence has signaled, as the pool's command buffer must not be
// pending. The pool goes first: if its reset fails, the fence stays signaled and a later wait on
// it does not hang.
VkResult VulkanFrameBackend::resetCurrentFrame() {
    if (currentFrame >= inFlightFences.size() || currentFrame >= framePools.size() || !device ||
        !inFlightFences[currentFrame] || !framePools[currentFrame])
        return VK_ERROR_INITIALIZATION_FAILED;
    const VkResult result = vkResetCommandPool(device, framePools[currentFrame], 0);
    if (result != VK_SUCCESS)
        return result;
    return vkResetFences(device, 1, &inFlightFences[currentFrame]);
}

// Needs initialize, since createTimeline alone makes no command pool. The buffer survives frame
// resets and lasts until it is freed or shutdown destroys the pool.
VkResult VulkanFrameBackend::allocateTransientCommandBuffer(VkCommandBuffer& out) {
    out = VK_NULL_HANDLE;
    if (!device || !commandPool)
        return VK_ERROR_INITIALIZATION_FAILED;
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = commandPool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    return vkAllocateCommandBuffers(device, &info, &out);
}

void VulkanFrameBackend::freeTransientCommandBuffer(VkCommandBuffer commandBuffer) {
    if (device && commandPool && commandBuffer)
        vkFreeCommandBuffers(device, commandPool, 1, &commandBuffer);
}

VkResult VulkanFrameBackend::createCompletionFence(VkFence& out, bool signaled) {
    out = VK_NULL_HANDLE;
    if (!device)
        return VK_ERROR_INITIALIZATION_FAILED;
    return createFence(device, signaled, out);
}

void VulkanFrameBackend::destroyCompletionFence(VkFence fence) {
    if (fence && device)
        vkDestroyFence(device, fence, nullptr);
}

} // namespace Vorel
