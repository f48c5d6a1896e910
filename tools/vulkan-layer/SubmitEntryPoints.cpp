/*
 * Finds the device state behind each handle, counts the call under its own entry point and
 * forwards it with the caller's arguments to the next function down. The queue and the command
 * buffer are looked up in the registry, as their calls carry no device. QueueSubmit spells its
 * steps out, because its injection can carry a stall as well as a result; a stalled submission
 * goes down with rewritten batches that wait on the stall's semaphore.
 */
#include "tools/vulkan-layer/HeldBatches.h"
#include "tools/vulkan-layer/InstanceState.h"
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"

#include <chrono>

// Submissions, CPU waits, timeline reads, fence resets and the end of a
// recording only count calls and inject faults; a submission may also be
// held back on the queue.
namespace TeskVulkanLayer {

// Counts the call once, then takes one of two paths. Without a stall the caller's batches go down
// as they are, subject to the injected result; with one, the batches come from HeldBatches and the
// driver's answer is returned.
VKAPI_ATTR VkResult VKAPI_CALL QueueSubmit(VkQueue queue, uint32_t count,
                                           const VkSubmitInfo* submits, VkFence fence) {
    return guarded([&] {
        const auto device = LayerRegistry::get().queues.require(queue);
        const FaultCounters::Injection injection =
            device->instance().faults()->countCall(FaultEntryPoint::QueueSubmit);
        if (injection.stallMs == 0) {
            return injectedDeviceCall(*device, injection.result, [&] {
                return device->next().queueSubmit(queue, count, submits, fence);
            });
        }
        SubmissionStall& stall = device->stall();
        // The hold starts before the batches go down, so its time includes the submission itself.
        // The first hold of a device yields value 1, the second 2, and each batch set waits for
        // its own value.
        const uint64_t value = stall.hold(std::chrono::milliseconds(injection.stallMs));
        // Must live until queueSubmit has returned, since the driver reads the batch array it
        // hands out. The caller's fence goes down with the held batches, so it signals only after
        // they have completed.
        const HeldBatches held(count, submits, stall.semaphore(), value);
        return device->next().queueSubmit(queue, held.count(), held.submits(), fence);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL QueueSubmit2(VkQueue queue, uint32_t count,
                                            const VkSubmitInfo2* submits, VkFence fence) {
    return queueCall(queue, FaultEntryPoint::QueueSubmit2, [&](DeviceState& device) {
        return device.next().queueSubmit2(queue, count, submits, fence);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL WaitForFences(VkDevice device, uint32_t count, const VkFence* fences,
                                             VkBool32 waitAll, uint64_t timeout) {
    return deviceCall(device, FaultEntryPoint::WaitForFences, [&](DeviceState& state) {
        return state.next().waitForFences(device, count, fences, waitAll, timeout);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL ResetFences(VkDevice device, uint32_t count,
                                           const VkFence* fences) {
    return deviceCall(device, FaultEntryPoint::ResetFences, [&](DeviceState& state) {
        return state.next().resetFences(device, count, fences);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL EndCommandBuffer(VkCommandBuffer commandBuffer) {
    return guarded([&] {
        // The registry maps the command buffer to the device state that the shared call helper
        // needs; the driver still gets the caller's own handle.
        return deviceStateCall(LayerRegistry::get().commandBuffers.require(commandBuffer),
                               FaultEntryPoint::EndCommandBuffer, [&](DeviceState& state) {
                                   return state.next().endCommandBuffer(commandBuffer);
                               });
    });
}

VKAPI_ATTR VkResult VKAPI_CALL WaitSemaphores(VkDevice device, const VkSemaphoreWaitInfo* info,
                                              uint64_t timeout) {
    // The timeout goes down untouched, so the time spent waiting is up to the driver.
    return deviceCall(device, FaultEntryPoint::WaitSemaphores, [&](DeviceState& state) {
        return state.next().waitSemaphores(device, info, timeout);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL GetSemaphoreCounterValue(VkDevice device, VkSemaphore semaphore,
                                                        uint64_t* value) {
    return deviceCall(device, FaultEntryPoint::GetSemaphoreCounterValue, [&](DeviceState& state) {
        return state.next().getSemaphoreCounterValue(device, semaphore, value);
    });
}

} // namespace TeskVulkanLayer
