#pragma once

#include <vulkan/vulkan_core.h>

#include <array>

namespace Vorel {

// A graphics pipeline whose vertex shader makes its own vertices: no vertex
// input, a triangle list, dynamic viewport and scissor, no culling, no depth
// test and one colour attachment blended as given.
struct VertexlessPipeline {
    std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineColorBlendAttachmentState blend{};
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;

    // The pipeline in `pipeline`, or VK_NULL_HANDLE there when the driver refuses.
    VkResult create(VkDevice device, VkPipeline& pipeline) const;
};

} // namespace Vorel
