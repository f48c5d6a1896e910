/*
 * Builds the create-info from locals and passes it to the driver, so the returned layout alone
 * outlives the call, and the caller owns it.
 */
#include "effects/PushPipelineLayout.h"

#include "renderer/VkStructure.h"

namespace Vorel {

VkPipelineLayout createPushPipelineLayout(VkDevice device, VkDescriptorSetLayout setLayout,
                                          VkShaderStageFlags stages, std::uint32_t pushBytes) {
    // Vulkan wants a nonzero size that is a multiple of 4, as PostFxSharedResources::pushBytes
    // with its 32 is.
    const VkPushConstantRange range{stages, 0, pushBytes};
    auto info =
        vkStructure<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    info.setLayoutCount = 1;
    info.pSetLayouts = &setLayout;
    info.pushConstantRangeCount = 1;
    info.pPushConstantRanges = &range;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    if (vkCreatePipelineLayout(device, &info, nullptr, &layout) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return layout;
}

} // namespace Vorel
