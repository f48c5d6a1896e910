#include "renderer/VulkanRenderer.h"

#include <iostream>
#include <stdexcept>

// Attachments and framebuffers of a swapchain generation.
namespace Vorel {

VkImageCreateInfo VulkanRenderer::attachment_image_info(const SwapchainGeneration& generation,
                                                        VkFormat format, VkImageUsageFlags usage) {
    VkImageCreateInfo image{};
    image.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    image.imageType = VK_IMAGE_TYPE_2D;
    image.format = format;
    image.extent = {generation.extent.width, generation.extent.height, 1};
    image.mipLevels = 1;
    image.arrayLayers = 1;
    image.samples = generation.sampleCount;
    image.tiling = VK_IMAGE_TILING_OPTIMAL;
    image.usage = usage;
    image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    return image;
}

bool VulkanRenderer::create_attachment(const VkImageCreateInfo& imageInfo,
                                       VkImageAspectFlags aspect,
                                       const AttachmentFailures& failures, VkImage& image,
                                       VkDeviceMemory& memory, VkImageView& view) {
    const VkDevice device = window_backend->device;
    if (vkCreateImage(device, &imageInfo, nullptr, &image) != VK_SUCCESS) {
        image = VK_NULL_HANDLE;
        std::cerr << failures.image << '\n';
        return false;
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device, image, &requirements);
    VkMemoryAllocateInfo allocation{};
    allocation.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    allocation.allocationSize = requirements.size;
    try {
        allocation.memoryTypeIndex =
            find_memory_type(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    } catch (const std::runtime_error&) {
        std::cerr << failures.memory << '\n';
        return false;
    }
    if (vkAllocateMemory(device, &allocation, nullptr, &memory) != VK_SUCCESS) {
        memory = VK_NULL_HANDLE;
        std::cerr << failures.memory << '\n';
        return false;
    }
    vkBindImageMemory(device, image, memory, 0);
    VkImageViewCreateInfo viewInfo{};
    viewInfo.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    viewInfo.image = image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = imageInfo.format;
    viewInfo.subresourceRange = {aspect, 0, 1, 0, 1};
    if (vkCreateImageView(device, &viewInfo, nullptr, &view) != VK_SUCCESS) {
        view = VK_NULL_HANDLE;
        std::cerr << failures.view << '\n';
        return false;
    }
    return true;
}

bool VulkanRenderer::create_framebuffers(SwapchainGeneration& generation, VkRenderPass renderPass) {
    if (!renderPass)
        renderPass = generation.renderPass;
    if (!generation.depthStencilImage) {
        const VkImageCreateInfo image = attachment_image_info(
            generation, generation.depthStencilFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
        if (!create_attachment(image, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
                               {"Failed to create depth/stencil image!",
                                "Failed to allocate depth/stencil image memory!",
                                "Failed to create depth/stencil image view!"},
                               generation.depthStencilImage, generation.depthStencilMemory,
                               generation.depthStencilView))
            return false;
    }
    generation.framebuffers.assign(generation.imageViews.size(), VK_NULL_HANDLE);
    const bool multisampled = generation.sampleCount != VK_SAMPLE_COUNT_1_BIT;
    for (std::size_t i = 0; i < generation.imageViews.size(); ++i) {
        std::vector<VkImageView> attachments;
        if (multisampled)
            attachments.push_back(generation.msaaView);
        attachments.push_back(generation.imageViews[i]);
        attachments.push_back(generation.depthStencilView);
        VkFramebufferCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
        info.renderPass = renderPass;
        info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
        info.pAttachments = attachments.data();
        info.width = generation.extent.width;
        info.height = generation.extent.height;
        info.layers = 1;
        if (vkCreateFramebuffer(generation.device, &info, nullptr, &generation.framebuffers[i]) !=
            VK_SUCCESS) {
            generation.framebuffers[i] = VK_NULL_HANDLE;
            std::cerr << "Failed to create framebuffer!\n";
            return false;
        }
    }
    return true;
}

} // namespace Vorel
