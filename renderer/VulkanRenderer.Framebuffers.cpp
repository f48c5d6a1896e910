/*
 * Builds the depth/stencil attachment of a swapchain generation and one framebuffer for each of
 * its images. Image views, extent, sample count and, with multisampling, the multisampled colour
 * view must already be in the generation, since they are only read here. Whatever is created is
 * stored back into the generation, also when a later step fails, so nothing is lost track of.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/DeviceMemory.h"

#include <iostream>

// Attachments and framebuffers of a swapchain generation.
namespace Vorel {

// Extent and sample count come from the generation, because the attachments of a subpass have to
// agree on samples: with four samples in colour, depth needs four as well.
VkImageCreateInfo VulkanRenderer::attachment_image_info(const SwapchainGeneration& generation,
                                                        VkFormat format, VkImageUsageFlags usage) {
    return DeviceMemory::image2D(format, generation.extent.width, generation.extent.height, usage,
                                 1, generation.sampleCount);
}

bool VulkanRenderer::create_attachment(const VkImageCreateInfo& imageInfo,
                                       VkImageAspectFlags aspect,
                                       const AttachmentFailures& failures, VkImage& image,
                                       VkDeviceMemory& memory, VkImageView& view) {
    // The helper returns the text for the step that failed, or null on success. The texts are
    // matched to its steps by position, and three steps in the middle share the memory text.
    const char* failure = DeviceMemory::createImageWithView(
        window_backend->device, window_backend->physicalDevice, imageInfo, aspect,
        {failures.image, failures.memory, failures.memory, failures.memory, failures.view}, image,
        memory, view);
    if (failure)
        std::cerr << failure << '\n';
    return !failure;
}

bool VulkanRenderer::create_framebuffers(SwapchainGeneration& generation, VkRenderPass renderPass) {
    // A null render pass stands for the generation's own. Another one can be passed in, provided
    // it expects the same attachments in the same order.
    if (!renderPass)
        renderPass = generation.renderPass;
    // Made once per generation and reused when this runs again, for instance with another render
    // pass.
    if (!generation.depthStencilImage) {
        const VkImageCreateInfo image = attachment_image_info(
            generation, generation.depthStencilFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT);
        // The view covers both aspects, since a single attachment serves the depth test and the
        // stencil masks.
        if (!create_attachment(image, VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
                               {"Failed to create depth/stencil image!",
                                "Failed to allocate depth/stencil image memory!",
                                "Failed to create depth/stencil image view!"},
                               generation.depthStencilImage, generation.depthStencilMemory,
                               generation.depthStencilView))
            return false;
    }
    // All entries start as null, so after a failure at the second of three images the list holds
    // one framebuffer and two nulls.
    generation.framebuffers.assign(generation.imageViews.size(), VK_NULL_HANDLE);
    const bool multisampled = generation.sampleCount != VK_SAMPLE_COUNT_1_BIT;
    for (std::size_t i = 0; i < generation.imageViews.size(); ++i) {
        std::vector<VkImageView> attachments;
        // The order is fixed by the render pass and by the clear values in record_main_pass:
        // multisampled colour if there is one, then the swapchain image, then depth. Only the
        // swapchain view differs between framebuffers; the other views are shared.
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
            // The output handle cannot be relied on after a failure, so it is set back to null and
            // cleanup will not take it for a real framebuffer.
            generation.framebuffers[i] = VK_NULL_HANDLE;
            std::cerr << "Failed to create framebuffer!\n";
            return false;
        }
    }
    return true;
}

} // namespace Vorel
