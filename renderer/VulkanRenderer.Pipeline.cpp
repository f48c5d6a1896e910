#include "renderer/VulkanRenderer.h"

#include <iostream>

// The render pass of a swapchain generation.
namespace Vorel {
namespace {

VkAttachmentDescription attachment(VkFormat format, VkSampleCountFlagBits samples,
                                   VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                   VkAttachmentStoreOp stencilStore, VkImageLayout finalLayout) {
    VkAttachmentDescription description{};
    description.format = format;
    description.samples = samples;
    description.loadOp = load;
    description.storeOp = store;
    description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    description.stencilStoreOp = stencilStore;
    description.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    description.finalLayout = finalLayout;
    return description;
}

} // namespace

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
    const VkAttachmentDescription depthStencil =
        attachment(generation.depthStencilFormat, samples, VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                   VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_DONT_CARE,
                   VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    const VkAttachmentDescription swapchainColour =
        attachment(generation.colorFormat, VK_SAMPLE_COUNT_1_BIT,
                   multisampled ? VK_ATTACHMENT_LOAD_OP_DONT_CARE : VK_ATTACHMENT_LOAD_OP_CLEAR,
                   VK_ATTACHMENT_STORE_OP_STORE, VK_ATTACHMENT_STORE_OP_STORE,
                   VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    std::vector<VkAttachmentDescription> attachments;
    if (multisampled)
        attachments.push_back(
            attachment(generation.colorFormat, samples, VK_ATTACHMENT_LOAD_OP_CLEAR,
                       VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_ATTACHMENT_STORE_OP_STORE,
                       VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL));
    attachments.push_back(swapchainColour);
    attachments.push_back(depthStencil);

    const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference resolve{1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference depth{multisampled ? 2u : 1u,
                                      VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    subpass.pResolveAttachments = multisampled ? &resolve : nullptr;
    subpass.pDepthStencilAttachment = &depth;

    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependency.dstStageMask = dependency.srcStageMask;
    dependency.dstAccessMask =
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;

    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    if (vkCreateRenderPass(generation.device, &info, nullptr, &generation.renderPass) !=
        VK_SUCCESS) {
        generation.renderPass = VK_NULL_HANDLE;
        std::cerr << "Failed to create render pass!\n";
        return false;
    }
    return true;
}

} // namespace Vorel
