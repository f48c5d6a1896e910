/*
 * Carries device-level Vulkan calls down the layer chain through a plain table of function
 * pointers. CreateDevice obtains a table from load once the device below exists, and DeviceState
 * keeps its own copy, which the intercepting functions and the layer's helpers call through. Going
 * through the table rather than the exported Vulkan names keeps the layer from re-entering its own
 * intercepts. A caller has to test a pointer first wherever the device may lack the extension or
 * core version behind it.
 */
#pragma once

#include <vulkan/vulkan_core.h>

namespace TeskVulkanLayer {

// The next layer's (or the driver's) device-level entry points that this
// layer calls. An entry point the device does not offer stays null.
struct DeviceDispatch {
    PFN_vkGetDeviceProcAddr getDeviceProcAddr = nullptr;
    // Called last by DestroyDevice, once the layer has dropped its own objects on the device.
    PFN_vkDestroyDevice destroyDevice = nullptr;
    PFN_vkGetDeviceQueue getDeviceQueue = nullptr;
    PFN_vkGetDeviceQueue2 getDeviceQueue2 = nullptr;
    PFN_vkCreateFence createFence = nullptr;
    PFN_vkDestroyFence destroyFence = nullptr;
    PFN_vkResetFences resetFences = nullptr;
    PFN_vkGetFenceStatus getFenceStatus = nullptr;
    PFN_vkWaitForFences waitForFences = nullptr;
    // Timeline semaphore calls are core from Vulkan 1.2; before that they exist only under names
    // with a KHR suffix.
    PFN_vkWaitSemaphores waitSemaphores = nullptr;
    PFN_vkGetSemaphoreCounterValue getSemaphoreCounterValue = nullptr;
    PFN_vkQueueSubmit queueSubmit = nullptr;
    PFN_vkQueueWaitIdle queueWaitIdle = nullptr;
    // Core from Vulkan 1.3, so a device of an older version may leave it null.
    PFN_vkQueueSubmit2 queueSubmit2 = nullptr;
    // The swapchain calls need VK_KHR_swapchain enabled on the device.
    PFN_vkCreateSwapchainKHR createSwapchain = nullptr;
    PFN_vkDestroySwapchainKHR destroySwapchain = nullptr;
    PFN_vkAcquireNextImageKHR acquireNextImage = nullptr;
    PFN_vkAcquireNextImage2KHR acquireNextImage2 = nullptr;
    PFN_vkQueuePresentKHR queuePresent = nullptr;
    PFN_vkCreateImageView createImageView = nullptr;
    PFN_vkCreateImage createImage = nullptr;
    PFN_vkAllocateMemory allocateMemory = nullptr;
    PFN_vkCreateRenderPass createRenderPass = nullptr;
    PFN_vkCreateGraphicsPipelines createGraphicsPipelines = nullptr;
    PFN_vkCreateFramebuffer createFramebuffer = nullptr;
    PFN_vkCreateSemaphore createSemaphore = nullptr;
    PFN_vkDestroySemaphore destroySemaphore = nullptr;
    PFN_vkSignalSemaphore signalSemaphore = nullptr;
    PFN_vkCreateCommandPool createCommandPool = nullptr;
    PFN_vkAllocateCommandBuffers allocateCommandBuffers = nullptr;
    PFN_vkFreeCommandBuffers freeCommandBuffers = nullptr;
    PFN_vkEndCommandBuffer endCommandBuffer = nullptr;
    PFN_vkCreateBuffer createBuffer = nullptr;
    PFN_vkBindBufferMemory bindBufferMemory = nullptr;
    PFN_vkDestroyBuffer destroyBuffer = nullptr;
    PFN_vkCreateShaderModule createShaderModule = nullptr;
    PFN_vkCreateDescriptorSetLayout createDescriptorSetLayout = nullptr;
    PFN_vkCreatePipelineLayout createPipelineLayout = nullptr;
    PFN_vkGetSwapchainImagesKHR getSwapchainImages = nullptr;
    PFN_vkDestroyImage destroyImage = nullptr;
    PFN_vkFreeMemory freeMemory = nullptr;
    PFN_vkGetImageMemoryRequirements getImageMemoryRequirements = nullptr;
    PFN_vkBindImageMemory bindImageMemory = nullptr;
    PFN_vkGetImageSubresourceLayout getImageSubresourceLayout = nullptr;
    PFN_vkMapMemory mapMemory = nullptr;
    // Null unless the driver itself offers present wait.
    PFN_vkWaitForPresentKHR waitForPresent = nullptr;

    // `device` must already exist below, and `next` must be the pointer taken from the layer link
    // before that link was advanced.
    static DeviceDispatch load(VkDevice device, PFN_vkGetDeviceProcAddr next);
};

} // namespace TeskVulkanLayer
