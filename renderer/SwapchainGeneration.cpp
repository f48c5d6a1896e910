/*
 * Moves, resets and destroys the Vulkan objects tied to one swapchain. Both move operations pass
 * ownership by swapping member by member, and assignment first destroys what its target held. The
 * destructor and assignment share reset(), which destroys while the handles are still set and then
 * restores the defaults, so a second reset() finds a null device and destroys nothing. The device
 * has to outlive the object, because each destroy call goes through it.
 */
#include "renderer/SwapchainGeneration.h"

#include <tuple>
#include <utility>

namespace Vorel {

// The members start from their header defaults, so the swap leaves `other` empty and its
// destructor has nothing to destroy.
SwapchainGeneration::SwapchainGeneration(SwapchainGeneration&& other) noexcept {
    swapOwnedState(other);
}

SwapchainGeneration& SwapchainGeneration::operator=(SwapchainGeneration&& other) noexcept {
    // Without this test a self-move would destroy the very objects it is meant to keep.
    if (this != &other) {
        reset();
        swapOwnedState(other);
    }
    return *this;
}

SwapchainGeneration::~SwapchainGeneration() {
    reset();
}

// A new member has to be added here and in reset(): one left out would stay with the moved-from
// object.
void SwapchainGeneration::swapOwnedState(SwapchainGeneration& other) noexcept {
    using std::swap;
    swap(device, other.device);
    swap(presentQueue, other.presentQueue);
    swap(swapchain, other.swapchain);
    swap(renderPass, other.renderPass);
    swap(pipelineLayout, other.pipelineLayout);
    swap(pipeline, other.pipeline);
    swap(maskIncrementPipeline, other.maskIncrementPipeline);
    swap(maskDecrementPipeline, other.maskDecrementPipeline);
    swap(images, other.images);
    swap(imageViews, other.imageViews);
    swap(framebuffers, other.framebuffers);
    swap(msaaImage, other.msaaImage);
    swap(msaaMemory, other.msaaMemory);
    swap(msaaView, other.msaaView);
    swap(depthStencilImage, other.depthStencilImage);
    swap(depthStencilMemory, other.depthStencilMemory);
    swap(depthStencilView, other.depthStencilView);
    swap(depthStencilFormat, other.depthStencilFormat);
    swap(sampleCount, other.sampleCount);
    swap(colorFormat, other.colorFormat);
    swap(extent, other.extent);
    swap(presentSemaphores, other.presentSemaphores);
    swap(imagesInFlight, other.imagesInFlight);
    swap(lastPresentId, other.lastPresentId);
}

void SwapchainGeneration::reset() {
    // Runs before the assignments below because destroyOwned() reads the handles they clear.
    if (device)
        destroyOwned();
    device = VK_NULL_HANDLE;
    presentQueue = VK_NULL_HANDLE;
    swapchain = VK_NULL_HANDLE;
    renderPass = VK_NULL_HANDLE;
    pipelineLayout = VK_NULL_HANDLE;
    pipeline = VK_NULL_HANDLE;
    maskIncrementPipeline = VK_NULL_HANDLE;
    maskDecrementPipeline = VK_NULL_HANDLE;
    // The swapchain owns these images, so the list is dropped without destroying them one by one.
    images.clear();
    imageViews.clear();
    framebuffers.clear();
    msaaImage = VK_NULL_HANDLE;
    msaaMemory = VK_NULL_HANDLE;
    msaaView = VK_NULL_HANDLE;
    depthStencilImage = VK_NULL_HANDLE;
    depthStencilMemory = VK_NULL_HANDLE;
    depthStencilView = VK_NULL_HANDLE;
    depthStencilFormat = VK_FORMAT_D24_UNORM_S8_UINT;
    sampleCount = VK_SAMPLE_COUNT_1_BIT;
    colorFormat = VK_FORMAT_UNDEFINED;
    extent = {0, 0};
    presentSemaphores.clear();
    imagesInFlight.clear();
    lastPresentId = 0;
}

void SwapchainGeneration::destroyOwned() {
    // A present waits on its image's semaphore even when it answers an error
    // (out of date, surface lost), and no present id covers such a present:
    // only an idle queue says that every wait on these semaphores is done.
    if (presentQueue && !presentSemaphores.empty())
        vkQueueWaitIdle(presentQueue);
    for (VkSemaphore semaphore : presentSemaphores) {
        if (semaphore)
            vkDestroySemaphore(device, semaphore, nullptr);
    }
    // Users go before what they use: framebuffers name the views and the render pass destroyed
    // further down.
    for (VkFramebuffer framebuffer : framebuffers) {
        if (framebuffer)
            vkDestroyFramebuffer(device, framebuffer, nullptr);
    }
    for (VkPipeline owned : {pipeline, maskIncrementPipeline, maskDecrementPipeline}) {
        if (owned)
            vkDestroyPipeline(device, owned, nullptr);
    }
    if (pipelineLayout)
        vkDestroyPipelineLayout(device, pipelineLayout, nullptr);
    if (renderPass)
        vkDestroyRenderPass(device, renderPass, nullptr);
    for (VkImageView view : imageViews) {
        if (view)
            vkDestroyImageView(device, view, nullptr);
    }
    // Within each set the view goes before its image, and the memory is freed once the image bound
    // to it is gone.
    for (auto [view, image, memory] :
         {std::tuple{depthStencilView, depthStencilImage, depthStencilMemory},
          std::tuple{msaaView, msaaImage, msaaMemory}}) {
        if (view)
            vkDestroyImageView(device, view, nullptr);
        if (image)
            vkDestroyImage(device, image, nullptr);
        if (memory)
            vkFreeMemory(device, memory, nullptr);
    }
    // Destroying the swapchain also ends its images, so the views on them have to be gone by now.
    if (swapchain)
        vkDestroySwapchainKHR(device, swapchain, nullptr);
}

} // namespace Vorel
