/*
 * Builds the colour and depth/stencil render pass that a swapchain generation draws with.
 * create_render_pass picks the depth/stencil format, stores it in the generation and assembles the
 * attachment list from the colour format and sample count, which must therefore be set beforehand.
 * The offscreen pass asks choose_depth_stencil_format too, so both get the same format on the same
 * device.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/ColourDepthRenderPass.h"

#include <iostream>

// The render pass of a swapchain generation.
namespace Vorel {

// The first listed format that can be an optimally tiled depth/stencil attachment wins: a device
// lacking just the first gets D24_UNORM_S8_UINT. All three carry stencil, which the masks need.
VkFormat VulkanRenderer::choose_depth_stencil_format() const {
    for (const VkFormat format :
         {VK_FORMAT_D32_SFLOAT_S8_UINT, VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D16_UNORM_S8_UINT}) {
        VkFormatProperties properties{};
        vkGetPhysicalDeviceFormatProperties(window_backend->physicalDevice, format, &properties);
        if (properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT)
            return format;
    }
    return VK_FORMAT_UNDEFINED;
}

bool VulkanRenderer::create_render_pass(SwapchainGeneration& generation) {
    generation.depthStencilFormat = choose_depth_stencil_format();
    if (generation.depthStencilFormat == VK_FORMAT_UNDEFINED) {
        std::cerr << "Failed to find supported depth/stencil format!\n";
        return false;
    }
    const VkSampleCountFlagBits samples = generation.sampleCount;
    const bool multisampled = samples != VK_SAMPLE_COUNT_1_BIT;
    // Stencil is cleared at the start of every pass: the mask scopes count from 0.
    constexpr VkAttachmentLoadOp clear = VK_ATTACHMENT_LOAD_OP_CLEAR;
    constexpr VkAttachmentLoadOp dontLoad = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    constexpr VkAttachmentStoreOp store = VK_ATTACHMENT_STORE_OP_STORE;
    constexpr VkAttachmentStoreOp dontStore = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    constexpr VkImageLayout undefined = VK_IMAGE_LAYOUT_UNDEFINED;
    std::vector<VkAttachmentDescription> attachments;
    // With one sample the list is colour, then depth/stencil. Otherwise the multisampled colour
    // comes first and the presented image second; that one is not loaded, since the resolve
    // overwrites it.
    if (multisampled)
        attachments.push_back(attachmentDescription(generation.colorFormat, samples,
                                                    {clear, dontStore, clear, store}, undefined,
                                                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    attachments.push_back(attachmentDescription(generation.colorFormat, VK_SAMPLE_COUNT_1_BIT,
                                                {multisampled ? dontLoad : clear, store, clear,
                                                 store},
                                                undefined, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR));
    // Depth starts with undefined contents and neither aspect is stored, so nothing here can be
    // read by a later pass.
    attachments.push_back(attachmentDescription(generation.depthStencilFormat, samples,
                                                {dontLoad, dontStore, clear, dontStore},
                                                undefined,
                                                VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL));
    generation.renderPass = createColourDepthRenderPass(generation.device, attachments);
    if (!generation.renderPass) {
        std::cerr << "Failed to create render pass!\n";
        return false;
    }
    return true;
}

} // namespace Vorel
