#pragma once

#include "effects/ParticleGpuLayout.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>

namespace Vorel {

// The particle programs' pipelines: the five compute phases of one module,
// and per channel a graphics pipeline for the window's render pass and one
// for post-processing's scene pass. All share descriptor set 0.
class ParticlePipelines {
public:
    // The pipeline layouts and the compute pipelines; false on the first
    // failure, leaving what exists for destroy().
    bool create(VkDevice device, VkDescriptorSetLayout setLayout);
    // Replaces all graphics pipelines: the window pass's (their failure
    // fails) and, given a second pass, the scene pass's (whose failure is
    // not checked).
    bool recreateGraphicsPipelines(VkRenderPass passRenderPass, VkRenderPass secondRenderPass,
                                   VkSampleCountFlagBits samples);
    // Kept once made: a second call changes nothing. When one channel
    // fails, neither has a scene pipeline.
    bool createSceneGraphicsPipelines(VkRenderPass sceneRenderPass, VkSampleCountFlagBits samples);
    void destroy();

    VkPipelineLayout computeLayout() const { return computeLayout_; }
    VkPipelineLayout graphicsLayout() const { return graphicsLayout_; }
    VkPipeline compute(ParticleGpuLayout::Phase phase) const { return computePipelines_[phase]; }
    // Null when not made.
    VkPipeline graphics(std::uint32_t channel, bool scenePass) const {
        return (scenePass ? scenePipelines_ : passPipelines_)[channel];
    }

private:
    using ChannelPipelines = std::array<VkPipeline, ParticleGpuLayout::channelCount>;

    bool createLayouts(VkDescriptorSetLayout setLayout);
    bool createComputePipelines();
    // Null for a null render pass or a failure.
    VkPipeline createGraphicsPipeline(VkRenderPass renderPass, std::uint32_t channel,
                                      VkSampleCountFlagBits samples);

    VkDevice device_ = VK_NULL_HANDLE;
    VkPipelineLayout computeLayout_ = VK_NULL_HANDLE;
    VkPipelineLayout graphicsLayout_ = VK_NULL_HANDLE;
    std::array<VkPipeline, ParticleGpuLayout::phaseCount> computePipelines_{};
    ChannelPipelines passPipelines_{};
    ChannelPipelines scenePipelines_{};
};

} // namespace Vorel
