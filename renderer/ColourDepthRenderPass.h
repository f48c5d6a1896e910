#pragma once

#include <vulkan/vulkan_core.h>

#include <vector>

namespace Vorel {

// Load and store operations of one attachment, stencil included.
struct AttachmentOps {
    VkAttachmentLoadOp load;
    VkAttachmentStoreOp store;
    VkAttachmentLoadOp stencilLoad = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    VkAttachmentStoreOp stencilStore = VK_ATTACHMENT_STORE_OP_DONT_CARE;
};

VkAttachmentDescription attachmentDescription(VkFormat format, VkSampleCountFlagBits samples,
                                              const AttachmentOps& ops,
                                              VkImageLayout initialLayout,
                                              VkImageLayout finalLayout);

// A one-subpass render pass that draws colour with depth/stencil. The
// attachments are (colour, depth/stencil), or (multisampled colour, its
// resolve target, depth/stencil). With `sampledAfter` the colour it leaves
// is made visible to the fragment shaders of the commands after it. Null on
// failure.
VkRenderPass createColourDepthRenderPass(VkDevice device,
                                         const std::vector<VkAttachmentDescription>& attachments,
                                         bool sampledAfter = false);

// The dependency that makes what a render pass's only subpass wrote to its
// colour attachment visible to the fragment shaders of later commands.
VkSubpassDependency colourSampledAfterDependency();

} // namespace Vorel
