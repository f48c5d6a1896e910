#pragma once

#include "effects/ParticleAtlas.h"
#include "effects/ParticleBuffer.h"
#include "effects/ParticleCommandRecorder.h"
#include "effects/ParticleDescriptors.h"
#include "effects/ParticleEmitterCursors.h"
#include "effects/ParticleFrames.h"
#include "effects/ParticlePipelines.h"
#include "effects/ParticlePoolContents.h"
#include "effects/ParticleProfileTable.h"
#include "effects/ParticleStepPlanner.h"
#include "renderer/ParticleEmitterConfig.h"
#include "renderer/ParticleSystem.h"

#include <array>
#include <glm/vec2.hpp>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace Vorel {

// The GPU particles of one renderer: the particle pool and its lists, the
// counters and indirect draws, the per-frame spawn commands and emitter
// profiles, the sprite frames and their texture atlas, the descriptor sets
// and the pipelines. Each recorded frame steps the pool on the GPU; the CPU
// never reads it back in the frame path.
class ParticleBackend : public ParticleSystem {
public:
    using Buffer = ParticleBuffer;
    using AtlasRegion = ParticleAtlasRegion;
    using FrameSet = ParticleFrameSet;
    using EmitterCursor = ParticleEmitterCursor;

    ParticleBackend() = default;
    ~ParticleBackend() override;
    ParticleBackend(const ParticleBackend&) = delete;
    ParticleBackend& operator=(const ParticleBackend&) = delete;

    bool initialize(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                    VulkanFrameBackend& frames, Assets* assets, std::uint32_t capacity,
                    VkRenderPass mainPass, VkRenderPass secondPass,
                    VkSampleCountFlagBits samples) override;
    void shutdown() override;
    void deferPipelines() override { deferPipelines_ = true; }
    bool preparePipelines() override;
    bool createSceneGraphicsPipelines(VkRenderPass sceneRenderPass,
                                      VkSampleCountFlagBits samples) override;
    // Replaces the four graphics pipelines; false when the main pass's fail.
    // While the pipelines wait for their first use only the passes are kept.
    bool recreateGraphicsPipelines(VkRenderPass passRenderPass, VkRenderPass secondRenderPass,
                                   VkSampleCountFlagBits samples);
    // Never fails: what cannot be spawned is dropped.
    bool recordSimulation(VkCommandBuffer commandBuffer, std::uint32_t frameIndex,
                          double now) override;
    // The world channel is drawn with the matrix given, or with the one set
    // by setWorldToNdc; nothing without the pipeline for that pass.
    void recordDraw(VkCommandBuffer commandBuffer, ParticleChannel channel,
                    const glm::mat4& logicalToNdc, bool postFxPass) override;
    // Independent of `now`: particles age by the steps recorded, so frames
    // are needed until they have aged out.
    bool needsFrame(double now) const override;
    void submit(const ParticleEmitterSubmission& submission) override;
    void setWorldToNdc(const glm::mat4& worldToNdc, Point origin) override;
    // Copies the pool out after the GPU has finished with it, through a
    // one-time command buffer; empty on failure. For checking the simulation.
    ParticlePoolContents readPool();

    // Places the asset image in the atlas once; false when it cannot be
    // read, decoded, fitted or uploaded, and from then on for that path.
    bool registerTexture(const std::string& path, AtlasRegion& out);
    // The frame records of a texture and its frames, written once per
    // distinct key; the white frame (0, 1) when the texture fails (said once
    // per path on standard error) or the frames buffer is full.
    FrameSet resolveFrames(const ParticleVisualConfig& visual);
    // Gives the cursor a profile slot when it has none and keeps the
    // configuration's record for it; the slot, or 0 (written by nobody) when
    // every slot is taken.
    std::uint32_t resolveProfile(const ParticleEmitterConfig& config, EmitterCursor& cursor);
    // The submitting emitter's cursor, made with its defaults on first use.
    EmitterCursor& cursorFor(const ParticleEmitterSubmission& submission);
    // Brings the frame slot's copy of the profile records up to date; run
    // when that frame slot is recorded.
    void publishProfiles(std::uint32_t frameSlot);
    // Forgets destroyed emitters none of whose particles can be alive at
    // `now`, giving their profile slots back.
    void forgetDestroyedEmitters(double now);

    std::size_t emitterCount() const { return cursors_.size(); }
    std::uint32_t profileSlotsInUse() const { return profiles_.slotsInUse(); }
    std::uint32_t capacity() const { return capacity_; }
    // Spawn commands the GPU can take in one dispatch.
    std::uint32_t maxSpawnCommands() const { return maxSpawnCommands_; }

private:
    // Whatever the capacity, in creation order.
    struct Buffers {
        Buffer particles;
        Buffer freeList;
        Buffer worldAlive;
        Buffer overlayAlive;
        Buffer counters;
        Buffer indirect;
        Buffer frames;
        std::array<Buffer, ParticleGpuLayout::frameSlots> profiles;
        std::array<Buffer, ParticleGpuLayout::frameSlots> spawnCommands;
    };

    // The render passes the graphics pipelines are made for.
    struct Passes {
        VkRenderPass main = VK_NULL_HANDLE;
        VkRenderPass second = VK_NULL_HANDLE;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    };
    enum class PipelineState { Absent, Deferred, Made, Failed };

    bool createBuffers();
    bool makePipelines();
    ParticleFrameObjects frameObjects() const;
    // The commands of the step, written through the frame slot's mapping.
    void writeSpawnCommands(std::span<const ParticleGpuLayout::SpawnCommand> commands);
    ParticleDescriptors::Buffers descriptorBuffers() const;
    void writeFrameRecords(std::uint32_t first,
                           const std::vector<ParticleGpuLayout::FrameRecord>& records);
    FrameSet placeFrames(const ParticleVisualConfig& visual, const std::string& key);

    VkDevice device_ = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice_ = VK_NULL_HANDLE;
    VkQueue queue_ = VK_NULL_HANDLE;
    VulkanFrameBackend* frameBackend_ = nullptr;
    Assets* assets_ = nullptr;
    std::uint32_t capacity_ = 0;
    std::uint32_t maxSpawnCommands_ = 1;
    Buffers buffers_;
    ParticleAtlas atlas_;
    ParticleDescriptors descriptors_;
    ParticlePipelines pipelines_;
    bool deferPipelines_ = false;
    PipelineState pipelineState_ = PipelineState::Absent;
    Passes passes_;
    // First free record of the frames buffer; record 0 is the white frame.
    std::uint32_t nextFrame_ = 1;
    std::unordered_map<std::string, FrameSet> frameSets_;
    ParticleProfileTable profiles_;
    ParticleEmitterCursors cursors_;
    ParticleStepPlanner planner_;
    // The frame index & 1 of the last step: which spawn commands, profiles
    // and descriptor set the draws use.
    std::uint32_t frameSlot_ = 0;
    bool freeListReady_ = false;
    bool submittedOnce_ = false;
    // Where the world channel's origin is now and was at the last step:
    // world particles move by the difference.
    glm::dvec2 worldOrigin_{0.0};
    glm::dvec2 previousWorldOrigin_{0.0};
    // The world channel's matrix, once set.
    std::optional<glm::mat4> worldToNdc_;
};

} // namespace Vorel
