/*
 * Builds a graphics render pass with one colour and one depth/stencil attachment, plus a resolve
 * target when three descriptions are given. attachmentDescription() fills one entry of the kind
 * that list takes, and the order of the list fixes the indices the subpass refers to. A dependency
 * on earlier work is always declared; the one towards later sampling is shared with
 * colourSampledAfterDependency() and counted only on request.
 */
#include "renderer/ColourDepthRenderPass.h"

#include "renderer/VkStructure.h"

#include <array>
#include <cstdint>

namespace Vorel {

VkAttachmentDescription attachmentDescription(VkFormat format, VkSampleCountFlagBits samples,
                                              const AttachmentOps& ops,
                                              VkImageLayout initialLayout,
                                              VkImageLayout finalLayout) {
    VkAttachmentDescription description{};
    description.format = format;
    description.samples = samples;
    description.loadOp = ops.load;
    description.storeOp = ops.store;
    description.stencilLoadOp = ops.stencilLoad;
    description.stencilStoreOp = ops.stencilStore;
    description.initialLayout = initialLayout;
    description.finalLayout = finalLayout;
    return description;
}

VkSubpassDependency colourSampledAfterDependency() {
    VkSubpassDependency dependency{};
    // From the subpass to whatever follows the pass. Only colour writes are covered: sampling the
    // depth, or reading in another shader stage, needs a barrier of its own.
    dependency.srcSubpass = 0;
    dependency.dstSubpass = VK_SUBPASS_EXTERNAL;
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    dependency.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    dependency.dstStageMask = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    dependency.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
    return dependency;
}

VkRenderPass createColourDepthRenderPass(VkDevice device,
                                         const std::vector<VkAttachmentDescription>& attachments,
                                         bool sampledAfter) {
    // The count alone tells the two attachment orders apart; the samples of the descriptions are
    // not looked at.
    const bool multisampled = attachments.size() == 3;
    const VkAttachmentReference colour{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    const VkAttachmentReference resolve{1, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    // Depth comes last in both orders, so the resolve target moves it from 1 to 2.
    const VkAttachmentReference depth{multisampled ? 2u : 1u,
                                      VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    // Without multisampling index 1 is the depth attachment, so the resolve reference must not be
    // passed then.
    subpass.pResolveAttachments = multisampled ? &resolve : nullptr;
    subpass.pDepthStencilAttachment = &depth;

    std::array<VkSubpassDependency, 2> dependencies{};
    VkSubpassDependency& dependency = dependencies[0];
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    // Every pass of a frame may share one depth/stencil image: the last
    // one's writes end before this one clears it.
    dependency.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT |
                              VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT |
                              VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    dependency.srcAccessMask = VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    // Attachments are cleared or loaded in these same stages, colour at colour output and depth in
    // the early fragment tests, so both wait for the earlier pass.
    dependency.dstStageMask = dependency.srcStageMask;
    dependency.dstAccessMask =
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    dependencies[1] = colourSampledAfterDependency();

    auto info = vkStructure<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    // The second entry is always filled but ignored when the count is 1; a caller that samples the
    // colour must then synchronise it by other means.
    info.dependencyCount = sampledAfter ? 2 : 1;
    info.pDependencies = dependencies.data();
    VkRenderPass renderPass = VK_NULL_HANDLE;
    if (vkCreateRenderPass(device, &info, nullptr, &renderPass) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return renderPass;
}

} // namespace Vorel
