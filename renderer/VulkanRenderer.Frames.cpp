#include "renderer/VulkanRenderer.h"

#include "renderer/MeshBufferAllocator.h"
#include "renderer/MeshUploadManager.h"
#include "renderer/TransferBatch.h"
#include "renderer/VkStructure.h"

#include <array>
#include <iostream>

// The frame loop: one acquired, recorded, submitted and presented frame.
namespace Vorel {
namespace {

constexpr std::uint64_t fenceWaitNs = 5'000'000'000;
constexpr std::uint64_t acquireWaitNs = 1'000'000'000;

using Kind = RendererResultKind;

RendererResult deferred(RendererStage stage, std::string message) {
    return {Kind::Deferred, stage, VK_SUCCESS, std::move(message)};
}

RendererResult retryable(RendererStage stage, VkResult code, std::string message) {
    return {Kind::RetryableFailure, stage, code, std::move(message)};
}

} // namespace

RendererResult VulkanRenderer::raw_device_lost_result() {
    return {Kind::FatalFailure, RendererStage::Recovery, VK_ERROR_DEVICE_LOST,
            "raw GPU device lost; restart the session after UI teardown"};
}

RendererResult VulkanRenderer::render() {
    RendererResult result = render_gated();
    // Anything but a presented frame may have lost what was queued for it
    // (a repair empties the queue with the objects its draws name), so the
    // caller draws it again. A suboptimal frame that went out before its
    // swapchain was rebuilt counts too: one frame more is cheaper than a
    // second way of telling.
    redraw_needed_ = !(result.ok() && result.stage == RendererStage::Presentation);
    return result;
}

RendererResult VulkanRenderer::render_gated() {
    if (raw_device_lost)
        return raw_device_lost_result();
    if (presentation_suspended)
        return deferred(RendererStage::Surface, "presentation is suspended");
    const VulkanWindowBackend& backend = *window_backend;
    if (!backend.surface && backend.instance && surface_factory)
        return resume_presentation(width, height);
    if (backend.device) {
        // A device without a committed swapchain can only be rebuilt in place:
        // building a second device stack beside it would leak the first.
        if (lifecycle == Lifecycle::NeedsSwapchain || !backend.generation.swapchain)
            return recreate_swapchain();
        const RendererResult caughtUp = catch_up_with_surface();
        if (!caughtUp.ok() || caughtUp.stage != RendererStage::Swapchain)
            return caughtUp;
        return render_frame();
    }
    if (backend.instance && backend.surface && width > 0 && height > 0)
        return build_device_stack();
    return deferred(RendererStage::Swapchain, "renderer is waiting for a usable surface");
}

RendererResult VulkanRenderer::render_frame() {
    VulkanFrameBackend& frames = *frame_backend;
    const VkDevice device = window_backend->device;
    const VkResult waited = frames.waitForCurrentFrame(fenceWaitNs);
    if (waited == VK_ERROR_DEVICE_LOST)
        return handle_device_lost();
    if (waited == VK_TIMEOUT) {
        std::cerr << "Fence wait timed out; probing for device loss\n";
        return retryable(RendererStage::Frames, VK_TIMEOUT, "frame completion wait timed out");
    }
    reclaim_completed_work();
    const std::uint64_t completed = frames.completed(device);
    release_finished_warm_up(completed);
    if (mesh_allocator)
        mesh_allocator->beginFrame(completed);
    if (mesh_uploads)
        mesh_uploads->beginFrame(static_cast<std::uint32_t>(frames.currentFrame), completed);
    if (offscreen_backend) {
        offscreen_backend->collectSubmissions(frames, device);
        offscreen_backend->collectCapture(device, completed);
    }
    std::uint32_t imageIndex = 0;
    const VkResult acquired =
        vkAcquireNextImageKHR(device, window_backend->generation.swapchain, acquireWaitNs,
                              frames.imageAvailableSemaphores[frames.currentFrame],
                              VK_NULL_HANDLE, &imageIndex);
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
        return acquisition_outcome(acquired);
    return record_submit_present(imageIndex, acquired == VK_SUBOPTIMAL_KHR);
}

void VulkanRenderer::reclaim_completed_work() {
    frame_backend->drainCompleted(window_backend->device, false);
    if (post_fx_backend)
        post_fx_backend->prepareResources(*this, uses_scaled_render_target());
}

RendererResult VulkanRenderer::acquisition_outcome(VkResult acquired) {
    switch (acquired) {
    case VK_ERROR_OUT_OF_DATE_KHR:
        if (recreation_suspended)
            return deferred(RendererStage::Swapchain, "swapchain recreation is suspended");
        return recreate_swapchain();
    case VK_ERROR_SURFACE_LOST_KHR:
        return surface_lost_outcome();
    case VK_ERROR_DEVICE_LOST:
        return handle_device_lost();
    default:
        std::cerr << "Failed to acquire swapchain image! VkResult=" << acquired << '\n';
        return retryable(RendererStage::Swapchain, acquired, "failed to acquire a swapchain image");
    }
}

RendererResult VulkanRenderer::surface_lost_outcome() {
    if (recreation_suspended)
        return deferred(RendererStage::Surface, "surface recreation is suspended");
    RendererResult suspended = suspend_presentation();
    if (suspended.failed())
        return suspended;
    return resume_presentation(width, height);
}

RendererResult VulkanRenderer::record_submit_present(std::uint32_t imageIndex, bool suboptimal) {
    VulkanFrameBackend& frames = *frame_backend;
    SwapchainGeneration& generation = window_backend->generation;
    if (const VkFence imageFence = generation.imagesInFlight[imageIndex]) {
        const VkResult waited = frames.waitForFence(imageFence, fenceWaitNs);
        if (waited == VK_ERROR_DEVICE_LOST)
            return handle_device_lost();
        if (waited == VK_TIMEOUT) {
            std::cerr << "Image fence wait timed out\n";
            abandon_acquired_image(false);
            return retryable(RendererStage::Frames, VK_TIMEOUT,
                             "swapchain image completion wait timed out");
        }
    }
    const VkResult reset = frames.resetCurrentFrame();
    if (reset == VK_ERROR_DEVICE_LOST)
        return handle_device_lost();
    if (reset != VK_SUCCESS) {
        std::cerr << "Failed to reset frame resources! VkResult=" << reset << '\n';
        // A fence whose reset failed is still signalled and must not be
        // submitted; one that was reset needs signalling for the next wait.
        const VkFence fence = frames.inFlightFences[frames.currentFrame];
        abandon_acquired_image(vkGetFenceStatus(window_backend->device, fence) == VK_NOT_READY);
        return retryable(RendererStage::Frames, reset, "failed to reset the current frame");
    }
    std::uint64_t serial = 0;
    VkResult submitted = VK_SUCCESS;
    if (!record_and_submit(imageIndex, serial, submitted)) {
        abandon_unsubmitted_frame();
        return retryable(RendererStage::Submission, VK_ERROR_INITIALIZATION_FAILED,
                         "failed to record the frame command buffer");
    }
    if (submitted == VK_ERROR_DEVICE_LOST)
        return handle_device_lost();
    if (submitted != VK_SUCCESS) {
        std::cerr << "Failed to submit draw command buffer! VkResult=" << submitted << '\n';
        abandon_unsubmitted_frame();
        return retryable(RendererStage::Submission, submitted,
                         "failed to submit the frame command buffer");
    }
    if (offscreen_backend)
        offscreen_backend->onFrameSubmitted(serial);
    return present(imageIndex, suboptimal);
}

bool VulkanRenderer::record_and_submit(std::uint32_t imageIndex, std::uint64_t& serial,
                                       VkResult& submitted) {
    // The guard undoes the uploads when this returns without a committed
    // submission, before a device-loss teardown could take its manager.
    VulkanFrameBackend& frames = *frame_backend;
    SwapchainGeneration& generation = window_backend->generation;
    const VkCommandBuffer commandBuffer = frames.commandBuffers[frames.currentFrame];
    // Textures uploaded for this frame go with it, ahead of its commands; a
    // frame that is not submitted leaves them to be submitted alone.
    vk::TransferBatch transfers(frames, window_backend->device, window_backend->queue);
    RecordedMeshUploads uploads;
    if (!record_command_buffer(commandBuffer, imageIndex, uploads))
        return false;
    std::array<VkCommandBuffer, 2> buffers{VK_NULL_HANDLE, commandBuffer};
    try {
        buffers[0] = transfers.close();
    } catch (const vk::UploadFailure& failure) {
        std::cerr << failure.what() << '\n';
        return false;
    }
    const bool withTransfers = buffers[0] != VK_NULL_HANDLE;
    const VkFence inFlight = frames.inFlightFences[frames.currentFrame];
    generation.imagesInFlight[imageIndex] = inFlight;
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    auto submit = vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &frames.imageAvailableSemaphores[frames.currentFrame];
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = withTransfers ? 2 : 1;
    submit.pCommandBuffers = withTransfers ? buffers.data() : &buffers[1];
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &generation.presentSemaphores[imageIndex];
    serial = frames.submit(window_backend->queue, submit, inFlight, submitted);
    if (submitted == VK_SUCCESS) {
        transfers.submitted(serial);
        uploads.commit(serial);
        draw_data.submitted(serial);
    }
    return true;
}

void VulkanRenderer::abandon_unsubmitted_frame() {
    if (offscreen_backend)
        offscreen_backend->cancelUnsubmittedCapture(window_backend->device);
    abandon_acquired_image(true);
}

void VulkanRenderer::abandon_acquired_image(bool fenceWasReset) {
    // The acquisition left the frame's semaphore signalled, and the image is
    // never presented. An empty batch that waits on the semaphore unsignals
    // it, and signals the frame's fence when it was reset, so that the next
    // use of this frame neither waits on a stale semaphore nor for a fence
    // that nothing would signal. The image goes back with the swapchain,
    // which is rebuilt.
    VulkanFrameBackend& frames = *frame_backend;
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_ALL_COMMANDS_BIT;
    auto submit = vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &frames.imageAvailableSemaphores[frames.currentFrame];
    submit.pWaitDstStageMask = &waitStage;
    const VkFence fence = fenceWasReset ? frames.inFlightFences[frames.currentFrame] : VK_NULL_HANDLE;
    VkResult result = VK_SUCCESS;
    frames.submit(window_backend->queue, submit, fence, result);
    if (fenceWasReset && result != VK_SUCCESS) {
        // Nothing will signal it: the next frame must not wait on it.
        vkDestroyFence(window_backend->device, fence, nullptr);
        frames.createCompletionFence(frames.inFlightFences[frames.currentFrame], true);
    }
    force_swapchain_recreation = true;
    lifecycle = Lifecycle::NeedsSwapchain;
}

RendererResult VulkanRenderer::present(std::uint32_t imageIndex, bool suboptimal) {
    SwapchainGeneration& generation = window_backend->generation;
    const std::uint64_t presentId = window_backend->nextPresentId++;
    auto id = vkStructure<VkPresentIdKHR>(VK_STRUCTURE_TYPE_PRESENT_ID_KHR);
    id.swapchainCount = 1;
    id.pPresentIds = &presentId;
    auto info = vkStructure<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    info.pNext = &id;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &generation.presentSemaphores[imageIndex];
    info.swapchainCount = 1;
    info.pSwapchains = &generation.swapchain;
    info.pImageIndices = &imageIndex;
    const VkResult presented = vkQueuePresentKHR(window_backend->queue, &info);
    switch (presented) {
    case VK_SUCCESS:
        generation.lastPresentId = presentId;
        if (!suboptimal)
            return advance_frame();
        [[fallthrough]];
    case VK_SUBOPTIMAL_KHR:
        generation.lastPresentId = presentId;
        return recreation_suspended ? advance_frame() : recreate_swapchain();
    case VK_ERROR_OUT_OF_DATE_KHR:
        return recreation_suspended ? advance_frame() : recreate_swapchain();
    case VK_ERROR_SURFACE_LOST_KHR:
        return surface_lost_outcome();
    case VK_ERROR_DEVICE_LOST:
        return handle_device_lost();
    default:
        std::cerr << "Failed to present swapchain image!\n";
        if (recreation_suspended)
            return retryable(RendererStage::Presentation, presented,
                             "failed to present the swapchain image");
        return recreate_swapchain();
    }
}

RendererResult VulkanRenderer::advance_frame() {
    VulkanFrameBackend& frames = *frame_backend;
    if (!frames.inFlightFences.empty())
        frames.currentFrame = (frames.currentFrame + 1) % frames.inFlightFences.size();
    return RendererResult::success(RendererStage::Presentation);
}

} // namespace Vorel
