#pragma once

#include "effects/ParticleGpuLayout.h"
#include "effects/ParticleStepPlanner.h"
#include "renderer/ParticleSystem.h"

#include <vulkan/vulkan_core.h>

#include <array>

namespace Vorel {

// The particle backend's objects that one frame's commands use.
struct ParticleFrameObjects {
    VkPipelineLayout computeLayout = VK_NULL_HANDLE;
    std::array<VkPipeline, ParticleGpuLayout::phaseCount> phases{};
    VkPipelineLayout graphicsLayout = VK_NULL_HANDLE;
    // The frame slot's set.
    VkDescriptorSet set = VK_NULL_HANDLE;
    VkBuffer counters = VK_NULL_HANDLE;
    VkBuffer indirect = VK_NULL_HANDLE;
    std::uint32_t capacity = 0;
};

// Records the particle pool's step and the draws of its channels. The step
// runs before any render pass: it initialises the free list once, clears the
// cleared emitters' particles, ages, moves and kills the rest, spawns, and
// writes the arguments of both channels' indirect draws.
class ParticleCommandRecorder {
public:
    // The spawn commands of the step must already be in the slot's command
    // buffer.
    static void recordStep(VkCommandBuffer commandBuffer, const ParticleFrameObjects& objects,
                           const ParticleStep& step, ParticleGpuLayout::ComputeParams params,
                           bool initialiseFreeList);
    // One indirect draw of instanced quads into the open render pass.
    static void recordDraw(VkCommandBuffer commandBuffer, const ParticleFrameObjects& objects,
                           VkPipeline pipeline, ParticleChannel channel, const glm::mat4& mvp);
    // One global memory dependency.
    static void memoryBarrier(VkCommandBuffer commandBuffer, VkPipelineStageFlags2 fromStage,
                              VkAccessFlags2 fromAccess, VkPipelineStageFlags2 toStage,
                              VkAccessFlags2 toAccess);
};

} // namespace Vorel
