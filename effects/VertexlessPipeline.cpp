/*
 * Translates the few fields of VertexlessPipeline into the full set of Vulkan state structures and
 * makes one pipeline from them. The structures are locals linked by pointer, so they must all stay
 * alive until the create call returns. The caller owns the resulting pipeline.
 */
#include "effects/VertexlessPipeline.h"

#include "renderer/VkStructure.h"

#include <cstdint>

namespace Vorel {

VkResult VertexlessPipeline::create(VkDevice device, VkPipeline& pipeline) const {
    // Left with zero bindings and attributes, so a draw needs no vertex buffer; the shader works
    // from the vertex index.
    const auto vertexInput = vkStructure<VkPipelineVertexInputStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    auto assembly = vkStructure<VkPipelineInputAssemblyStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    auto viewport = vkStructure<VkPipelineViewportStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    // The counts are required even though the rectangles themselves are dynamic and their pointers
    // stay null.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    auto raster = vkStructure<VkPipelineRasterizationStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Any other width would need the wide-lines device feature.
    raster.lineWidth = 1.0f;
    auto multisample = vkStructure<VkPipelineMultisampleStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    // Must equal the sample count of the colour attachment in `renderPass`.
    multisample.rasterizationSamples = samples;
    // Render passes with a depth/stencil attachment need this state; nothing is tested.
    const auto depthStencil = vkStructure<VkPipelineDepthStencilStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    auto colourBlend = vkStructure<VkPipelineColorBlendStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    colourBlend.attachmentCount = 1;
    colourBlend.pAttachments = &blend;
    // Whoever binds this pipeline must set both a viewport and a scissor in the command buffer
    // before drawing.
    const std::array dynamicStates{VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    auto dynamic = vkStructure<VkPipelineDynamicStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    dynamic.dynamicStateCount = static_cast<std::uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();

    auto info =
        vkStructure<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    // Both entries of `stages` are passed on, so the caller must have filled both.
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colourBlend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    info.renderPass = renderPass;
    info.subpass = 0;
    const VkResult result = vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr,
                                                      &pipeline);
    // Gives callers a handle they can test or destroy without looking at the result.
    if (result != VK_SUCCESS)
        pipeline = VK_NULL_HANDLE;
    return result;
}

} // namespace Vorel
