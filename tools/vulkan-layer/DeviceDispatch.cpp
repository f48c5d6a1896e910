/*
 * Builds the table of device-level functions through which the layer calls the next implementation
 * in the chain. Each entry is looked up by name with the next layer's vkGetDeviceProcAddr, so
 * calls made through the table do not come back into this layer. The table belongs to the one
 * device it was loaded for, and a command the layer newly forwards needs a line here as well as a
 * member.
 */
#include "tools/vulkan-layer/DeviceDispatch.h"

#include "tools/vulkan-layer/EntryPointLoader.h"

namespace TeskVulkanLayer {

DeviceDispatch DeviceDispatch::load(VkDevice device, PFN_vkGetDeviceProcAddr next) {
    // The generic parameter lets one lambda fill members of different function pointer types. The
    // alias is a second name for the same command.
    const auto load = [&](auto& function, const char* core, const char* alias = nullptr) {
        loadEntryPoint(next, device, function, core, alias);
    };
    DeviceDispatch dispatch;
    dispatch.getDeviceProcAddr = next;
    load(dispatch.destroyDevice, "vkDestroyDevice");
    load(dispatch.getSwapchainImages, "vkGetSwapchainImagesKHR");
    load(dispatch.destroyImage, "vkDestroyImage");
    load(dispatch.freeMemory, "vkFreeMemory");
    load(dispatch.getImageMemoryRequirements, "vkGetImageMemoryRequirements");
    load(dispatch.bindImageMemory, "vkBindImageMemory");
    load(dispatch.getImageSubresourceLayout, "vkGetImageSubresourceLayout");
    load(dispatch.mapMemory, "vkMapMemory");
    load(dispatch.getDeviceQueue, "vkGetDeviceQueue");
    load(dispatch.getDeviceQueue2, "vkGetDeviceQueue2");
    load(dispatch.createFence, "vkCreateFence");
    load(dispatch.destroyFence, "vkDestroyFence");
    load(dispatch.resetFences, "vkResetFences");
    load(dispatch.getFenceStatus, "vkGetFenceStatus");
    load(dispatch.waitForFences, "vkWaitForFences");
    // Timeline semaphore commands became core in Vulkan 1.2. A device that offers them only
    // through the extension knows them by the KHR name, so both names are given.
    load(dispatch.waitSemaphores, "vkWaitSemaphores", "vkWaitSemaphoresKHR");
    load(dispatch.getSemaphoreCounterValue, "vkGetSemaphoreCounterValue",
         "vkGetSemaphoreCounterValueKHR");
    load(dispatch.queueSubmit, "vkQueueSubmit");
    load(dispatch.queueWaitIdle, "vkQueueWaitIdle");
    // Core since Vulkan 1.3 and otherwise part of the synchronization2 extension, hence the alias.
    load(dispatch.queueSubmit2, "vkQueueSubmit2", "vkQueueSubmit2KHR");
    // Swapchain commands exist only as extensions, so the KHR name is the main one and there is no
    // alias.
    load(dispatch.createSwapchain, "vkCreateSwapchainKHR");
    load(dispatch.destroySwapchain, "vkDestroySwapchainKHR");
    load(dispatch.acquireNextImage, "vkAcquireNextImageKHR");
    load(dispatch.acquireNextImage2, "vkAcquireNextImage2KHR");
    load(dispatch.queuePresent, "vkQueuePresentKHR");
    load(dispatch.waitForPresent, "vkWaitForPresentKHR");
    load(dispatch.createImageView, "vkCreateImageView");
    load(dispatch.createImage, "vkCreateImage");
    load(dispatch.allocateMemory, "vkAllocateMemory");
    load(dispatch.createRenderPass, "vkCreateRenderPass");
    load(dispatch.createGraphicsPipelines, "vkCreateGraphicsPipelines");
    load(dispatch.createFramebuffer, "vkCreateFramebuffer");
    load(dispatch.createSemaphore, "vkCreateSemaphore");
    load(dispatch.destroySemaphore, "vkDestroySemaphore");
    load(dispatch.signalSemaphore, "vkSignalSemaphore", "vkSignalSemaphoreKHR");
    load(dispatch.createCommandPool, "vkCreateCommandPool");
    load(dispatch.allocateCommandBuffers, "vkAllocateCommandBuffers");
    load(dispatch.freeCommandBuffers, "vkFreeCommandBuffers");
    load(dispatch.endCommandBuffer, "vkEndCommandBuffer");
    load(dispatch.createBuffer, "vkCreateBuffer");
    load(dispatch.bindBufferMemory, "vkBindBufferMemory");
    load(dispatch.destroyBuffer, "vkDestroyBuffer");
    load(dispatch.createShaderModule, "vkCreateShaderModule");
    load(dispatch.createDescriptorSetLayout, "vkCreateDescriptorSetLayout");
    load(dispatch.createPipelineLayout, "vkCreatePipelineLayout");
    return dispatch;
}

} // namespace TeskVulkanLayer
