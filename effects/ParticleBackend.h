#pragma once

#include "effects/ParticleAtlas.h"
#include "effects/ParticleBuffer.h"
#include "effects/ParticleDescriptors.h"
#include "effects/ParticleEmitterCursors.h"
#include "effects/ParticleFrames.h"
#include "effects/ParticlePipelines.h"
#include "effects/ParticleProfileTable.h"
#include "renderer/ParticleEmitterConfig.h"
#include "renderer/ParticleSystem.h"

#include <array>
#include <string>
#include <unordered_map>

namespace Vorel {

// The GPU particles of one renderer: the particle pool and its lists, the
// counters and indirect draws, the per-frame spawn commands and emitter
// profiles, the sprite frames and their texture atlas, the descriptor sets
// and the pipelines. There is no simulation yet, so it records nothing and
// never asks for a frame.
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
    bool createSceneGraphicsPipelines(VkRenderPass sceneRenderPass,
                                      VkSampleCountFlagBits samples) override;
    // Replaces the four graphics pipelines; false when the main pass's fail.
    bool recreateGraphicsPipelines(VkRenderPass passRenderPass, VkRenderPass secondRenderPass,
                                   VkSampleCountFlagBits samples);
    bool recordSimulation(VkCommandBuffer, std::uint32_t, double) override { return true; }
    void recordDraw(VkCommandBuffer, ParticleChannel, const glm::mat4&, bool) override {}
    bool needsFrame(double) const override { return false; }
    // Dropped: nothing is simulated yet.
    void submit(const ParticleEmitterSubmission&) override {}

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
    // Brings the frame slot's copy of the profile records up to date; run
    // when that frame slot is recorded.
    void publishProfiles(std::uint32_t frameSlot);
    // Forgets destroyed emitters none of whose particles can be alive at
    // `now`, giving their profile slots back.
    void forgetDestroyedEmitters(double now);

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

    bool createBuffers();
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
    // First free record of the frames buffer; record 0 is the white frame.
    std::uint32_t nextFrame_ = 1;
    std::unordered_map<std::string, FrameSet> frameSets_;
    ParticleProfileTable profiles_;
    ParticleEmitterCursors cursors_;
};

} // namespace Vorel
