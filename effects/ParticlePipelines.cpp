/*
 * Makes the Vulkan pipelines that step and draw the particles. create() must come first: it stores
 * the device and builds the two pipeline layouts on which the compute and graphics pipelines rest.
 * One compute module serves all phases and one vertex program both channels, told apart by
 * specialisation constant 0. Graphics pipelines depend on a render pass and a sample count, so
 * they are made by separate calls and can be replaced while the layouts and compute pipelines
 * stay.
 */
#include "effects/ParticlePipelines.h"

#include "effects/PushPipelineLayout.h"
#include "effects/VertexlessPipeline.h"
#include "renderer/EmbeddedShaders.h"
#include "renderer/VkStructure.h"

#include <span>

namespace Vorel {

namespace Layout = ParticleGpuLayout;

namespace {

// The built-in programs were checked when they were built.
class ShaderModule {
public:
    ShaderModule(VkDevice device, std::span<const std::uint8_t> code)
        : device_(device) {
        auto info =
            vkStructure<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
        // The size is in bytes although the code is read as 32-bit words, so the data must be a
        // multiple of four bytes long and aligned for a word.
        info.codeSize = code.size();
        info.pCode = reinterpret_cast<const std::uint32_t*>(code.data());
        if (vkCreateShaderModule(device, &info, nullptr, &module_) != VK_SUCCESS)
            module_ = VK_NULL_HANDLE;
    }
    // Vulkan does not need a module once the pipelines using it are created, so it can go at the
    // end of the function that made it.
    ~ShaderModule() {
        if (module_)
            vkDestroyShaderModule(device_, module_, nullptr);
    }
    ShaderModule(const ShaderModule&) = delete;
    ShaderModule& operator=(const ShaderModule&) = delete;

    VkShaderModule handle() const { return module_; }

private:
    VkDevice device_;
    VkShaderModule module_ = VK_NULL_HANDLE;
};

// Constant 0, a 32-bit value.
struct SpecialisationZero {
    explicit SpecialisationZero(std::uint32_t value)
        : value_(value) {}
    // info_ points at this object's own entry_ and value_, so a copy would still point into the
    // original. The object must also outlive the pipeline creation that reads it.
    SpecialisationZero(const SpecialisationZero&) = delete;
    SpecialisationZero& operator=(const SpecialisationZero&) = delete;
    const VkSpecializationInfo* info() const { return &info_; }

private:
    std::uint32_t value_;
    VkSpecializationMapEntry entry_{0, 0, sizeof(std::uint32_t)};
    VkSpecializationInfo info_{1, &entry_, sizeof(std::uint32_t), &value_};
};

VkPipelineShaderStageCreateInfo stage(VkShaderStageFlagBits stageBit, VkShaderModule module,
                                      const VkSpecializationInfo* specialisation) {
    auto info = vkStructure<VkPipelineShaderStageCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    info.stage = stageBit;
    info.module = module;
    info.pName = "main";
    info.pSpecializationInfo = specialisation;
    return info;
}

// Each handle is nulled in place, so a repeated call skips it and graphics() does not return a
// destroyed pipeline. The GPU must have finished with the pipelines before this runs.
void destroyPipelines(VkDevice device, std::span<VkPipeline> pipelines) {
    for (VkPipeline& pipeline : pipelines) {
        if (pipeline)
            vkDestroyPipeline(device, pipeline, nullptr);
        pipeline = VK_NULL_HANDLE;
    }
}

// Premultiplied-alpha blending: source x 1 + destination x (1 - source alpha).
VkPipelineColorBlendAttachmentState premultipliedBlend() {
    VkPipelineColorBlendAttachmentState blend{};
    blend.blendEnable = VK_TRUE;
    // The colour must arrive already multiplied by its alpha. A source of 0.4 with alpha 0.5 over
    // 0.6 gives 0.4 + 0.6 x 0.5 = 0.7; with alpha 0 it simply adds, giving 1.0.
    blend.srcColorBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.colorBlendOp = VK_BLEND_OP_ADD;
    blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
    blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    blend.alphaBlendOp = VK_BLEND_OP_ADD;
    blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                           VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    return blend;
}

} // namespace

bool ParticlePipelines::create(VkDevice device, VkDescriptorSetLayout setLayout) {
    // Stored before anything can fail, since destroy() does nothing without a device.
    device_ = device;
    return createLayouts(setLayout) && createComputePipelines();
}

bool ParticlePipelines::createLayouts(VkDescriptorSetLayout setLayout) {
    // The two layouts share the descriptor set but differ in push constants: 40 bytes for the
    // compute stage, 64 for the vertex stage.
    computeLayout_ = createPushPipelineLayout(device_, setLayout, VK_SHADER_STAGE_COMPUTE_BIT,
                                              sizeof(Layout::ComputeParams));
    if (!computeLayout_)
        return false;
    graphicsLayout_ = createPushPipelineLayout(device_, setLayout, VK_SHADER_STAGE_VERTEX_BIT,
                                               sizeof(Layout::VertexParams));
    return graphicsLayout_ != VK_NULL_HANDLE;
}

bool ParticlePipelines::createComputePipelines() {
    const ShaderModule module(device_, EmbeddedShaders::particle_compute_spv);
    if (!module.handle())
        return false;
    for (std::uint32_t phase = 0; phase < Layout::phaseCount; ++phase) {
        // The phase number is both the constant the shader gets and the index compute() looks up,
        // so entry 3 is the Spawn pipeline.
        const SpecialisationZero constant(phase);
        auto info = vkStructure<VkComputePipelineCreateInfo>(
            VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
        info.stage = stage(VK_SHADER_STAGE_COMPUTE_BIT, module.handle(), constant.info());
        info.layout = computeLayout_;
        if (vkCreateComputePipelines(device_, VK_NULL_HANDLE, 1, &info, nullptr,
                                     &computePipelines_[phase]) != VK_SUCCESS) {
            // Earlier phases keep their pipelines for destroy(), which skips the null entries.
            computePipelines_[phase] = VK_NULL_HANDLE;
            return false;
        }
    }
    return true;
}

bool ParticlePipelines::recreateGraphicsPipelines(VkRenderPass passRenderPass,
                                                  VkRenderPass secondRenderPass,
                                                  VkSampleCountFlagBits samples) {
    // Both sets go first, so without a second pass the scene pipelines stay null until
    // createSceneGraphicsPipelines() makes them. No pending command buffer may still use the old
    // ones.
    destroyPipelines(device_, passPipelines_);
    destroyPipelines(device_, scenePipelines_);
    for (std::uint32_t channel = 0; channel < Layout::channelCount; ++channel) {
        passPipelines_[channel] = createGraphicsPipeline(passRenderPass, channel, samples);
        if (!passPipelines_[channel])
            return false;
        if (secondRenderPass)
            scenePipelines_[channel] = createGraphicsPipeline(secondRenderPass, channel, samples);
    }
    return true;
}

bool ParticlePipelines::createSceneGraphicsPipelines(VkRenderPass sceneRenderPass,
                                                     VkSampleCountFlagBits samples) {
    if (!sceneRenderPass)
        return false;
    if (scenePipelines_[0] || scenePipelines_[1])
        return true;
    for (std::uint32_t channel = 0; channel < Layout::channelCount; ++channel) {
        scenePipelines_[channel] = createGraphicsPipeline(sceneRenderPass, channel, samples);
        if (!scenePipelines_[channel]) {
            // Channel 0 may exist when channel 1 fails; dropping it too lets a later call get past
            // the check above and try both again.
            destroyPipelines(device_, scenePipelines_);
            return false;
        }
    }
    return true;
}

VkPipeline ParticlePipelines::createGraphicsPipeline(VkRenderPass renderPass, std::uint32_t channel,
                                                     VkSampleCountFlagBits samples) {
    if (!renderPass || !graphicsLayout_)
        return VK_NULL_HANDLE;
    const ShaderModule vertex(device_, EmbeddedShaders::particle_vertex_spv);
    const ShaderModule fragment(device_, EmbeddedShaders::particle_fragment_spv);
    if (!vertex.handle() || !fragment.handle())
        return VK_NULL_HANDLE;
    // Only the vertex stage is given the channel; the fragment stage has no constant, so both
    // channels shade alike.
    const SpecialisationZero constant(channel);
    VertexlessPipeline channelPipeline;
    channelPipeline.stages = {stage(VK_SHADER_STAGE_VERTEX_BIT, vertex.handle(), constant.info()),
                              stage(VK_SHADER_STAGE_FRAGMENT_BIT, fragment.handle(), nullptr)};
    channelPipeline.samples = samples;
    channelPipeline.blend = premultipliedBlend();
    channelPipeline.layout = graphicsLayout_;
    channelPipeline.renderPass = renderPass;
    // Starts null because the callers test the handle and get no result code.
    VkPipeline pipeline = VK_NULL_HANDLE;
    channelPipeline.create(device_, pipeline);
    return pipeline;
}

void ParticlePipelines::destroy() {
    if (!device_)
        return;
    destroyPipelines(device_, computePipelines_);
    destroyPipelines(device_, passPipelines_);
    destroyPipelines(device_, scenePipelines_);
    for (VkPipelineLayout* layout : {&computeLayout_, &graphicsLayout_}) {
        if (*layout)
            vkDestroyPipelineLayout(device_, *layout, nullptr);
        *layout = VK_NULL_HANDLE;
    }
    // Cleared last: the calls above need it, and a second destroy() then returns at once.
    device_ = VK_NULL_HANDLE;
}

} // namespace Vorel
