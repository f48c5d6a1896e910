/*
 * Routes swapchain calls either to the layer's own display swapchains or down to the driver, by
 * looking the handle up in the device state. Where the device tracks presents, creation,
 * destruction and each present with an id are also reported to the trackers, which later answer
 * the waits for those ids. A present collects its results in a vector of the layer's own, merges
 * an injected result into them, and only then fills the caller's array and tells the trackers, so
 * both see the same answers.
 */
#include "tools/vulkan-layer/InterceptSupport.h"
#include "tools/vulkan-layer/LayerEntryPoints.h"
#include "tools/vulkan-layer/LayerHandle.h"
#include "tools/vulkan-layer/PNextChain.h"
#include "tools/vulkan-layer/PresentTracker.h"

#include <algorithm>
#include <span>
#include <vector>

namespace TeskVulkanLayer {
namespace {

// Marks what the driver left unset in the per-swapchain results.
constexpr VkResult unsetResult = VK_RESULT_MAX_ENUM;

// The present id of each swapchain of a present; 0 where there is none.
std::vector<uint64_t> presentIds(const VkPresentInfoKHR& info) {
    // One entry for each swapchain, so callers can index it freely. With three swapchains and ids
    // {7, 8}, the result is {7, 8, 0}.
    std::vector<uint64_t> ids(info.swapchainCount, 0);
    const auto* presentId =
        findInChain<VkPresentIdKHR>(info.pNext, VK_STRUCTURE_TYPE_PRESENT_ID_KHR);
    // The id array may be null even when the structure is present; the ids then stay 0. The
    // smaller count keeps the copy inside both arrays.
    if (presentId && presentId->pPresentIds)
        std::copy_n(presentId->pPresentIds,
                    std::min(presentId->swapchainCount, info.swapchainCount), ids.begin());
    return ids;
}

std::shared_ptr<DisplaySwapchain> displaySwapchain(DeviceState& device, VkSwapchainKHR swapchain) {
    return device.displaySwapchains().find(swapchain);
}

VkResult createDisplaySwapchain(DeviceState& device, const DisplaySurface& surface,
                                const VkSwapchainCreateInfoKHR& info, VkSwapchainKHR* swapchain) {
    auto created = std::make_shared<DisplaySwapchain>(device, surface);
    // Creation runs before a handle exists, so a failed swapchain is never registered: the caller
    // gets a null handle and the object goes with its last shared pointer.
    const VkResult result = created->create(info);
    *swapchain = VK_NULL_HANDLE;
    if (result != VK_SUCCESS)
        return result;
    *swapchain = newLayerHandle<VkSwapchainKHR>();
    device.displaySwapchains().add(*swapchain, std::move(created));
    return VK_SUCCESS;
}

// An acquire on a display swapchain; the display must still be held.
VkResult acquireFromDisplay(DeviceState& device, DisplaySwapchain& swapchain, uint64_t timeout,
                            VkSemaphore semaphore, VkFence fence, uint32_t* imageIndex) {
    // Checked on each acquire, because a display can be released while its swapchain still exists.
    // Neither the semaphore nor the fence is handed on in that case.
    if (!device.instance().displays().isAcquired(swapchain.surface().display))
        return VK_ERROR_SURFACE_LOST_KHR;
    // An acquire names no queue, while the display swapchain needs one, so a queue of the device
    // is borrowed.
    const VkQueue queue = device.anyQueue();
    if (!queue)
        return VK_ERROR_INITIALIZATION_FAILED;
    return swapchain.acquire(queue, timeout, semaphore, fence, imageIndex);
}

// A present whose swapchains are all on emulated displays; none when some
// are not.
std::optional<VkResult> presentToDisplays(DeviceState& device, VkQueue queue,
                                          const VkPresentInfoKHR& info,
                                          std::vector<VkResult>& results) {
    // The shared pointers keep the swapchains alive until the whole present is through.
    std::vector<std::shared_ptr<DisplaySwapchain>> swapchains;
    for (uint32_t i = 0; i < info.swapchainCount; ++i) {
        if (auto own = displaySwapchain(device, info.pSwapchains[i]))
            swapchains.push_back(std::move(own));
    }
    // Decided before anything is presented, so a present that goes down has had no effect yet. The
    // test for empty matters when the count is 0: the sizes would match, yet the call belongs to
    // the driver.
    if (swapchains.empty() || swapchains.size() != info.swapchainCount)
        return std::nullopt;
    results.assign(info.swapchainCount, VK_SUCCESS);
    // The first present waits for the semaphores; the others follow it.
    std::span<const VkSemaphore> waits(info.pWaitSemaphores, info.waitSemaphoreCount);
    // Holds the first error, and later ones do not replace it. With results {success, out of date,
    // surface lost} the call answers out of date. An error does not stop the loop, so the
    // remaining swapchains are still presented.
    VkResult worst = VK_SUCCESS;
    for (uint32_t i = 0; i < info.swapchainCount; ++i) {
        results[i] = swapchains[i]->present(queue, info.pImageIndices[i], waits);
        // A wait uses up the signal of a binary semaphore, so a second present waiting on it would
        // find none.
        waits = {};
        if (results[i] < 0 && worst >= 0)
            worst = results[i];
    }
    return worst;
}

// The present goes down in every case (the image and its semaphore are
// consumed as usual); an injected result replaces what the driver answered.
VkResult presentBelow(DeviceState& device, VkQueue queue, const VkPresentInfoKHR& info,
                      std::optional<VkResult> injected, std::vector<VkResult>& results) {
    // The layer needs a result for each swapchain even when the caller passed no array. The marker
    // shows afterwards which entries the driver did not write.
    results.assign(info.swapchainCount, unsetResult);
    // A copy, because the caller's structure is const and both its result pointer and its chain
    // may have to differ below.
    VkPresentInfoKHR down = info;
    down.pResults = results.data();
    VkResult result;
    // A present that will answer an error lets the queue finish first, as a
    // busy machine may: the layers below then see the present wait on a
    // semaphore whose signal has already completed, so that destroying the
    // semaphore before anything waited for the present is reported every
    // time rather than only under load.
    if (injected && *injected < 0 && device.next().queueWaitIdle)
        device.next().queueWaitIdle(queue);
    if (const auto shown = presentToDisplays(device, queue, info, results)) {
        result = *shown;
    } else {
        std::vector<VkStructureType> unknownBelow;
        if (device.emulated().presentId)
            unknownBelow.push_back(VK_STRUCTURE_TYPE_PRESENT_ID_KHR);
        // Declared in the same block as the present so that it outlives the driver call. The list
        // holds the present id structure only when the layer emulates ids itself; otherwise it is
        // empty.
        const PNextChainDetach detached(&down.pNext, unknownBelow);
        result = device.next().queuePresent(queue, &down);
    }
    // An unwritten entry first takes the result of the whole call, then the injected one is merged
    // in. The order matters, as the merge must not see the marker. If the driver answers device
    // lost without filling two entries, both become device lost.
    for (VkResult& each : results) {
        if (each == unsetResult)
            each = result;
        if (injected)
            each = mergeInjected(each, *injected);
    }
    // Merged the same way as the entries above, so the call and its swapchains do not contradict
    // each other.
    return injected ? mergeInjected(result, *injected) : result;
}

} // namespace

// Takes no part in the fault counting; it only chooses who owns the images.
VKAPI_ATTR VkResult VKAPI_CALL GetSwapchainImagesKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                     uint32_t* count, VkImage* images) {
    return guarded([&] {
        const auto state = LayerRegistry::get().devices.require(device);
        if (const auto own = displaySwapchain(*state, swapchain))
            return own->images(count, images);
        return state->next().getSwapchainImages(device, swapchain, count, images);
    });
}

// The surface decides who makes the swapchain. With present tracking on, the device state then
// hears of the old swapchain in each case, with a null handle for the new one unless the result is
// VK_SUCCESS.
VKAPI_ATTR VkResult VKAPI_CALL CreateSwapchainKHR(VkDevice device,
                                                  const VkSwapchainCreateInfoKHR* info,
                                                  const VkAllocationCallbacks* allocator,
                                                  VkSwapchainKHR* swapchain) {
    return guarded([&] {
        const auto state = LayerRegistry::get().devices.require(device);
        const VkResult result = callWithInjected(
            state->instance().faults()->count(FaultEntryPoint::CreateSwapchain),
            [&] {
                if (const auto surface = state->instance().displaySurfaces().find(info->surface))
                    return createDisplaySwapchain(*state, *surface, *info, swapchain);
                return state->next().createSwapchain(device, info, allocator, swapchain);
            },
            [&] { *swapchain = VK_NULL_HANDLE; });
        // The old swapchain is retired even when the new one failed.
        if (state->tracksPresents())
            state->swapchainCreated(result == VK_SUCCESS ? *swapchain : VK_NULL_HANDLE,
                                    info->oldSwapchain);
        return result;
    });
}

VKAPI_ATTR void VKAPI_CALL DestroySwapchainKHR(VkDevice device, VkSwapchainKHR swapchain,
                                               const VkAllocationCallbacks* allocator) {
    // The tracker is told first, so its waiters are woken before the swapchain goes. The driver is
    // called only for a handle that the display swapchains did not hold, since it knows nothing of
    // the layer's handles.
    Tesk::guardCApi([&] {
        const auto state = LayerRegistry::get().devices.require(device);
        if (state->tracksPresents())
            state->swapchainDestroyed(swapchain);
        if (!state->displaySwapchains().take(swapchain))
            state->next().destroySwapchain(device, swapchain, allocator);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL AcquireNextImageKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                   uint64_t timeout, VkSemaphore semaphore,
                                                   VkFence fence, uint32_t* imageIndex) {
    return deviceCall(device, FaultEntryPoint::AcquireNextImage, [&](DeviceState& state) {
        if (const auto own = displaySwapchain(state, swapchain))
            return acquireFromDisplay(state, *own, timeout, semaphore, fence, imageIndex);
        return state.next().acquireNextImage(device, swapchain, timeout, semaphore, fence,
                                             imageIndex);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL AcquireNextImage2KHR(VkDevice device,
                                                    const VkAcquireNextImageInfoKHR* info,
                                                    uint32_t* imageIndex) {
    return deviceCall(device, FaultEntryPoint::AcquireNextImage2, [&](DeviceState& state) {
        // Only the fields that the older acquire also has are used for a display swapchain; the
        // device mask and the chain matter only to the driver.
        if (const auto own = displaySwapchain(state, info->swapchain))
            return acquireFromDisplay(state, *own, info->timeout, info->semaphore, info->fence,
                                      imageIndex);
        return state.next().acquireNextImage2(device, info, imageIndex);
    });
}

VKAPI_ATTR VkResult VKAPI_CALL QueuePresentKHR(VkQueue queue, const VkPresentInfoKHR* info) {
    return guarded([&] {
        const auto state = LayerRegistry::get().queues.require(queue);
        // Counted once for the whole call, however many swapchains it presents, so one injected
        // result applies to all of them.
        const auto injected = state->instance().faults()->count(FaultEntryPoint::QueuePresent);
        const auto ids = presentIds(*info);
        std::vector<VkResult> results;
        const VkResult result = presentBelow(*state, queue, *info, injected, results);
        for (uint32_t i = 0; i < info->swapchainCount; ++i) {
            if (info->pResults)
                info->pResults[i] = results[i];
            // An id of 0 means the present has none, so with ids {5, 0} only the first swapchain's
            // tracker is told. This must follow the present itself, as the tracker's fence has to
            // be submitted behind it on the same queue. The tracker gets the merged result, so an
            // injected error counts as a failed present.
            if (state->tracksPresents() && ids[i] != 0)
                state->tracker(info->pSwapchains[i])->presented(queue, ids[i], results[i]);
        }
        // Tested on the merged result, so an injected device loss marks the device just as a real
        // one does. The loop above has already reported each present by then.
        if (result == VK_ERROR_DEVICE_LOST)
            state->markLost();
        return result;
    });
}

VKAPI_ATTR VkResult VKAPI_CALL WaitForPresentKHR(VkDevice device, VkSwapchainKHR swapchain,
                                                 uint64_t presentId, uint64_t timeout) {
    // With tracking on, the wait is answered by the swapchain's tracker and the driver is not
    // asked, because it may never have seen the ids.
    return deviceCall(device, FaultEntryPoint::WaitForPresent, [&](DeviceState& state) {
        if (state.tracksPresents())
            return state.tracker(swapchain)->wait(presentId, timeout);
        // Reached through the instance on a device that did not enable it.
        if (!state.next().waitForPresent)
            return VK_ERROR_EXTENSION_NOT_PRESENT;
        return state.next().waitForPresent(device, swapchain, presentId, timeout);
    });
}

} // namespace TeskVulkanLayer
