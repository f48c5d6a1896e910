/*
 * Builds a Vulkan graphics pipeline from a pair of shaders, a blend mode, a stencil use and a
 * source for the draw matrix. Two helpers turn the blend mode and stencil use into Vulkan state,
 * and the factory method combines them with fixed state for meshes. The stencil use also overrides
 * the blending, because pipelines that change the stencil write no colour. The create info points
 * into locals of the method, so these must stay alive until the creation call returns.
 */
#include "renderer/GraphicsPipelineFactory.h"

#include "renderer/DrawDataBuffers.h"
#include "renderer/Model.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstddef>

namespace Vorel {
namespace {

// Starts from blending for colours already multiplied by their alpha, and each case changes only
// the factors that differ. A stored colour of 0.4 with alpha 0.5 over 0.2 gives 0.4 + 0.2 * 0.5 =
// 0.5.
VkPipelineColorBlendAttachmentState blendState(vkr::BlendMode mode) {
    VkPipelineColorBlendAttachmentState state{};
    state.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                           VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    state.blendEnable = VK_TRUE;
    state.colorBlendOp = VK_BLEND_OP_ADD;
    state.alphaBlendOp = VK_BLEND_OP_ADD;
    state.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    state.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    state.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    switch (mode) {
    case vkr::BlendMode::Opaque:
        state.blendEnable = VK_FALSE;
        state.dstColorBlendFactor = VK_BLEND_FACTOR_ZERO;
        state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
        break;
    case vkr::BlendMode::Additive:
        // The destination is kept in full and the source added to it, so overlapping draws only
        // get brighter, up to the limit of the attachment's format.
        state.dstColorBlendFactor = VK_BLEND_FACTOR_ONE;
        state.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
        break;
    case vkr::BlendMode::StraightAlpha:
        // Only the colour factor changes: 0.8 with alpha 0.5 over 0.2 gives 0.4 + 0.1 = 0.5. The
        // alpha factor stays one, since scaling alpha by itself would turn 0.5 over an opaque
        // pixel into 0.75 instead of 1.
        state.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
        break;
    default:
        break;
    }
    return state;
}

VkStencilOpState stencilState(StencilUse use) {
    VkStencilOpState state{};
    state.failOp = VK_STENCIL_OP_KEEP;
    state.depthFailOp = VK_STENCIL_OP_KEEP;
    // Only pixels whose stencil value equals the reference pass. With reference 1, Increment turns
    // a 1 into 2, and a second triangle of the same draw over that pixel no longer matches, so
    // overlaps count once. Decrement with reference 2 takes it back to 1.
    state.compareOp = VK_COMPARE_OP_EQUAL;
    state.compareMask = 0xFF;
    state.passOp = use == StencilUse::Increment   ? VK_STENCIL_OP_INCREMENT_AND_CLAMP
                   : use == StencilUse::Decrement ? VK_STENCIL_OP_DECREMENT_AND_CLAMP
                                                  : VK_STENCIL_OP_KEEP;
    state.writeMask = use == StencilUse::TestOnly ? 0x00 : 0xFF;
    return state;
}

} // namespace

// On failure `pipeline` is null and the result tells why. A handle already held in `pipeline` is
// overwritten without being destroyed, so the caller must deal with it first.
VkResult GraphicsPipelineFactory::create(const PipelineTarget& target, VkShaderModule vertex,
                                         VkShaderModule fragment, vkr::BlendMode blendMode,
                                         StencilUse stencil, VkPipeline& pipeline,
                                         DrawMatrix matrix) {
    pipeline = VK_NULL_HANDLE;
    std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
    for (auto& stage : stages) {
        stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
        stage.pName = "main";
    }
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vertex;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment;

    // Binding 0 advances per vertex and binding 1 per instance. The strides and offsets come from
    // the structs themselves, so a changed field order is followed here, but a changed field type
    // also needs its format changed.
    const std::array<VkVertexInputBindingDescription, 2> bindings{{
        {0, sizeof(vkr::Vertex), VK_VERTEX_INPUT_RATE_VERTEX},
        {1, sizeof(DrawRecord), VK_VERTEX_INPUT_RATE_INSTANCE},
    }};
    constexpr VkFormat column = VK_FORMAT_R32G32B32A32_SFLOAT;
    // One location holds at most four components, so the matrix takes four, one per column, 16
    // bytes apart. The three mesh attributes must stay first, because the push constant variant
    // uses just that many entries.
    const std::array<VkVertexInputAttributeDescription, 8> attributes{{
        {0, 0, VK_FORMAT_R32G32B32_SFLOAT, offsetof(vkr::Vertex, x)},
        {1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(vkr::Vertex, r)},
        {2, 0, VK_FORMAT_R32G32_SFLOAT, offsetof(vkr::Vertex, u)},
        {3, 1, column, offsetof(DrawRecord, matrix)},
        {4, 1, column, offsetof(DrawRecord, matrix) + sizeof(glm::vec4)},
        {5, 1, column, offsetof(DrawRecord, matrix) + 2 * sizeof(glm::vec4)},
        {6, 1, column, offsetof(DrawRecord, matrix) + 3 * sizeof(glm::vec4)},
        {7, 1, column, offsetof(DrawRecord, tint)},
    }};
    const bool instanced = matrix == DrawMatrix::Instanced;
    VkPipelineVertexInputStateCreateInfo vertexInput{};
    vertexInput.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    // Push constant pipelines leave out binding 1 and locations 3 to 7, so their draws need no
    // buffer bound there.
    vertexInput.vertexBindingDescriptionCount = instanced ? 2 : 1;
    vertexInput.pVertexBindingDescriptions = bindings.data();
    vertexInput.vertexAttributeDescriptionCount =
        instanced ? static_cast<std::uint32_t>(attributes.size()) : 3;
    vertexInput.pVertexAttributeDescriptions = attributes.data();

    VkPipelineInputAssemblyStateCreateInfo inputAssembly{};
    inputAssembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    inputAssembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;

    const VkViewport viewport{0.0f,
                              0.0f,
                              static_cast<float>(target.bakedExtent.width),
                              static_cast<float>(target.bakedExtent.height),
                              0.0f,
                              1.0f};
    const VkRect2D scissor{{0, 0}, target.bakedExtent};
    VkPipelineViewportStateCreateInfo viewportState{};
    viewportState.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;

    VkPipelineRasterizationStateCreateInfo rasterization{};
    rasterization.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    rasterization.polygonMode = VK_POLYGON_MODE_FILL;
    // Triangles that wind counter-clockwise in the framebuffer are dropped, so a transform that
    // mirrors a mesh would make it vanish.
    rasterization.cullMode = VK_CULL_MODE_BACK_BIT;
    rasterization.frontFace = VK_FRONT_FACE_CLOCKWISE;
    rasterization.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = target.samples;

    VkPipelineDepthStencilStateCreateInfo depthStencil{};
    depthStencil.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // The depth test stays disabled through the zeroed struct, so a fragment's fate depends on the
    // stencil test alone.
    depthStencil.depthCompareOp = VK_COMPARE_OP_ALWAYS;
    depthStencil.stencilTestEnable = VK_TRUE;
    depthStencil.front = stencilState(stencil);
    depthStencil.back = depthStencil.front;

    VkPipelineColorBlendAttachmentState attachment = blendState(blendMode);
    // This must follow blendState, whose result it overrides: for the mask pipelines the blend
    // mode has no effect and only the stencil changes.
    if (stencil != StencilUse::TestOnly) {
        attachment.blendEnable = VK_FALSE;
        attachment.colorWriteMask = 0;
    }
    VkPipelineColorBlendStateCreateInfo colourBlend{};
    colourBlend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    colourBlend.attachmentCount = 1;
    colourBlend.pAttachments = &attachment;

    // These three are left out of the baked state, so they must be set in the command buffer
    // before drawing. The stencil reference has to match the mask depth the draw belongs to.
    const std::array<VkDynamicState, 3> dynamicStates{
        VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR, VK_DYNAMIC_STATE_STENCIL_REFERENCE};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = dynamicStates.size();
    dynamic.pDynamicStates = dynamicStates.data();

    VkGraphicsPipelineCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = stages.size();
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &inputAssembly;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &rasterization;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colourBlend;
    info.pDynamicState = &dynamic;
    info.layout = target.layout;
    info.renderPass = target.renderPass;
    info.subpass = 0;
    const VkResult result =
        vkCreateGraphicsPipelines(target.device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
    if (result != VK_SUCCESS)
        pipeline = VK_NULL_HANDLE;
    return result;
}

} // namespace Vorel
