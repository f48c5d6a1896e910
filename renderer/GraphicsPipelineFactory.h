#pragma once

#include "renderer/BlendMode.h"

#include <vulkan/vulkan_core.h>

namespace Vorel {

// What a pipeline does with the stencil buffer: the main and custom pipelines
// only test it against the reference (the current mask depth); the mask
// pipelines write no colour and step the mask depth where their shape is.
enum class StencilUse { TestOnly, Increment, Decrement };

// Where a pipeline's vertex program takes each draw's matrix from: the push
// constants, or instance attributes from the frame's per-draw buffer
// (binding 1, one DrawRecord per instance: the matrix at locations 3 to 6,
// the tint at location 7).
enum class DrawMatrix { PushConstant, Instanced };

// The render pass, layout and sample count a pipeline is built for.
struct PipelineTarget {
    VkDevice device = VK_NULL_HANDLE;
    VkRenderPass renderPass = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    // Baked into the (dynamic) viewport and scissor; recording always sets them.
    VkExtent2D bakedExtent{1, 1};
};

// The state every built-in and pooled pipeline shares: the mesh vertex
// layout, triangle lists wound clockwise, dynamic viewport, scissor and
// stencil reference, no depth test.
class GraphicsPipelineFactory {
public:
    static VkResult create(const PipelineTarget& target, VkShaderModule vertex,
                           VkShaderModule fragment, vkr::BlendMode blendMode, StencilUse stencil,
                           VkPipeline& pipeline, DrawMatrix matrix = DrawMatrix::PushConstant);
};

} // namespace Vorel
