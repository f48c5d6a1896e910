/*
 * Records the commands of one simulation step and of the draws that follow it. A step runs its
 * compute phases in a fixed order over shared storage buffers, with a barrier wherever one phase
 * reads what an earlier one wrote. Its last phase is followed by a barrier towards the indirect
 * draw and the vertex shader, so recordDraw needs none of its own. Steps must be recorded outside
 * a render pass, where Vulkan allows dispatches and fills, and draws inside one.
 */
#include "effects/ParticleCommandRecorder.h"

#include "renderer/VkStructure.h"

namespace Vorel {

namespace {

using ParticleGpuLayout::ComputeParams;
using ParticleGpuLayout::Phase;

constexpr VkPipelineStageFlags2 computeStage = VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT;
constexpr VkAccessFlags2 shaderReadWrite =
    VK_ACCESS_2_SHADER_STORAGE_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT;

// Vulkan may overlap dispatches recorded one after the other. This makes the earlier one finish,
// and its writes visible, before the next reads or writes the same buffers.
void computeToCompute(VkCommandBuffer commandBuffer) {
    ParticleCommandRecorder::memoryBarrier(commandBuffer, computeStage,
                                           VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT, computeStage,
                                           shaderReadWrite);
}

// Binds one phase, pushes the step's constants and dispatches.
void dispatch(VkCommandBuffer commandBuffer, const ParticleFrameObjects& objects, Phase phase,
              const ComputeParams& params, std::uint32_t groups) {
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects.phases[phase]);
    vkCmdPushConstants(commandBuffer, objects.computeLayout, VK_SHADER_STAGE_COMPUTE_BIT, 0,
                       sizeof params, &params);
    vkCmdDispatch(commandBuffer, groups, 1, 1);
}

} // namespace

void ParticleCommandRecorder::recordStep(VkCommandBuffer commandBuffer,
                                         const ParticleFrameObjects& objects,
                                         const ParticleStep& step, ComputeParams params,
                                         bool initialiseFreeList) {
    // The spawn commands and profiles written by the host, and whatever the
    // last frame's draws read, before this step's shaders and fills touch them.
    memoryBarrier(
        commandBuffer, VK_PIPELINE_STAGE_2_HOST_BIT | VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT,
        VK_ACCESS_2_HOST_WRITE_BIT | VK_ACCESS_2_MEMORY_READ_BIT | VK_ACCESS_2_MEMORY_WRITE_BIT,
        computeStage | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_2_TRANSFER_BIT,
        shaderReadWrite | VK_ACCESS_2_TRANSFER_WRITE_BIT);
    // One bind serves the whole step, since the phases are dispatched with the same pipeline
    // layout.
    vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_COMPUTE, objects.computeLayout, 0,
                            1, &objects.set, 0, nullptr);
    // Rounded up so that a partly filled last group is still dispatched: with groups of 64, a
    // capacity of 100 gives 163 / 64 = 2.
    const std::uint32_t groups = (objects.capacity + ParticleGpuLayout::workgroupSize - 1) /
                                 ParticleGpuLayout::workgroupSize;
    // Needed once per pool, before any other phase uses the free list; the backend asks for it on
    // the first step after initialize.
    if (initialiseFreeList) {
        dispatch(commandBuffer, objects, Phase::Initialise, params, groups);
        computeToCompute(commandBuffer);
    }
    // Each cleared emitter costs a pass over the whole pool. Its 64-bit id travels as two 32-bit
    // halves: 0x100000002 becomes low 2 and high 1. The copy keeps the id out of the constants
    // used by the later phases.
    for (const std::uint64_t emitterId : step.clears) {
        ComputeParams clear = params;
        clear.clearLo = static_cast<std::uint32_t>(emitterId);
        clear.clearHi = static_cast<std::uint32_t>(emitterId >> 32);
        dispatch(commandBuffer, objects, Phase::Clear, clear, groups);
        computeToCompute(commandBuffer);
    }
    // The alive lists are rebuilt from nothing; the free count carries over.
    // The initialisation and clears wrote the counters before.
    memoryBarrier(commandBuffer, computeStage, shaderReadWrite, VK_PIPELINE_STAGE_2_TRANSFER_BIT,
                  VK_ACCESS_2_TRANSFER_WRITE_BIT);
    // The fill starts behind the first 32-bit counter, the free count, which has to survive from
    // step to step. Zeroing it too would lose track of the free slots.
    vkCmdFillBuffer(commandBuffer, objects.counters, sizeof(std::uint32_t),
                    ParticleGpuLayout::countersBytes - sizeof(std::uint32_t), 0);
    vkCmdFillBuffer(commandBuffer, objects.indirect, 0, ParticleGpuLayout::indirectBytes, 0);
    // Without this the simulation could start before the fills, which would then wipe out what it
    // had counted.
    memoryBarrier(commandBuffer, VK_PIPELINE_STAGE_2_TRANSFER_BIT, VK_ACCESS_2_TRANSFER_WRITE_BIT,
                  computeStage, shaderReadWrite);
    dispatch(commandBuffer, objects, Phase::Simulate, params, groups);
    computeToCompute(commandBuffer);
    // One workgroup per command, so the count must stay within the device's limit for a dispatch;
    // the planner was given that limit. With no commands the phase is skipped.
    if (params.commandCount > 0)
        dispatch(commandBuffer, objects, Phase::Spawn, params, params.commandCount);
    computeToCompute(commandBuffer);
    // A single group is enough, as this phase does not go over the pool's slots.
    dispatch(commandBuffer, objects, Phase::Finalize, params, 1);
    memoryBarrier(commandBuffer, computeStage, VK_ACCESS_2_SHADER_STORAGE_WRITE_BIT,
                  VK_PIPELINE_STAGE_2_DRAW_INDIRECT_BIT | VK_PIPELINE_STAGE_2_VERTEX_SHADER_BIT,
                  VK_ACCESS_2_INDIRECT_COMMAND_READ_BIT | VK_ACCESS_2_SHADER_STORAGE_READ_BIT);
}

// A global barrier: it names no buffer and so covers all memory accessed in the given stages. Both
// command buffers and stages must suit vkCmdPipelineBarrier2, which takes the 64-bit stage and
// access flags.
void ParticleCommandRecorder::memoryBarrier(VkCommandBuffer commandBuffer,
                                            VkPipelineStageFlags2 fromStage,
                                            VkAccessFlags2 fromAccess,
                                            VkPipelineStageFlags2 toStage,
                                            VkAccessFlags2 toAccess) {
    auto barrier = vkStructure<VkMemoryBarrier2>(VK_STRUCTURE_TYPE_MEMORY_BARRIER_2);
    barrier.srcStageMask = fromStage;
    barrier.srcAccessMask = fromAccess;
    barrier.dstStageMask = toStage;
    barrier.dstAccessMask = toAccess;
    auto dependency = vkStructure<VkDependencyInfo>(VK_STRUCTURE_TYPE_DEPENDENCY_INFO);
    dependency.memoryBarrierCount = 1;
    dependency.pMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commandBuffer, &dependency);
}

// The CPU never learns how many particles are drawn: the counts come from the indirect buffer
// written by the step. The descriptor set must be that of the last recorded step's frame slot.
void ParticleCommandRecorder::recordDraw(VkCommandBuffer commandBuffer,
                                         const ParticleFrameObjects& objects, VkPipeline pipeline,
                                         ParticleChannel channel, const glm::mat4& mvp) {
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, objects.graphicsLayout,
                            0, 1, &objects.set, 0, nullptr);
    const ParticleGpuLayout::VertexParams params{mvp};
    vkCmdPushConstants(commandBuffer, objects.graphicsLayout, VK_SHADER_STAGE_VERTEX_BIT, 0,
                       sizeof params, &params);
    // Each channel owns half of the indirect buffer: if it had 32 bytes, channel 0 would read at 0
    // and channel 1 at 16. With a draw count of 1, Vulkan ignores the stride passed last.
    const VkDeviceSize offset =
        static_cast<VkDeviceSize>(channel) * (ParticleGpuLayout::indirectBytes / 2);
    vkCmdDrawIndirect(commandBuffer, objects.indirect, offset, 1, 16);
}

} // namespace Vorel
