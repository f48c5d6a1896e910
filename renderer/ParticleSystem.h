#pragma once

#include "app/Point.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <glm/mat4x4.hpp>

namespace Vorel {

class Assets;
class VulkanFrameBackend;
struct ParticleEmitterSubmission;

enum class ParticleChannel : std::int32_t { World = 0, Overlay = 1 };

struct ParticleSystemConfig {
    std::uint32_t capacity = 65536;
};

// The GPU particles of one renderer; the effects library implements it. A
// new one is made for every main render pass.
class ParticleSystem {
public:
    virtual ~ParticleSystem() = default;

    // False for a capacity of 0 or when any of its Vulkan objects cannot be made.
    // After deferPipelines the pipelines are left out: they are made when
    // first needed, and only their own failure is then reported there.
    virtual bool initialize(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                            VulkanFrameBackend& frames, Assets* assets, std::uint32_t capacity,
                            VkRenderPass mainPass, VkRenderPass secondPass,
                            VkSampleCountFlagBits samples) = 0;
    virtual void shutdown() = 0;
    // From now on initialize leaves the pipelines, the costliest part, for
    // preparePipelines or the first emitter: a window that never shows a
    // particle never waits for them.
    virtual void deferPipelines() = 0;
    // Makes the pipelines initialize left out, once; false when they cannot
    // be made (and from then on).
    virtual bool preparePipelines() = 0;
    // The pipelines that draw the particles into post-processing's scene
    // pass; kept once made. False (nothing made) for a null pass or a failure.
    virtual bool createSceneGraphicsPipelines(VkRenderPass sceneRenderPass,
                                              VkSampleCountFlagBits samples) = 0;
    // The frame's compute work, recorded before any render pass.
    virtual bool recordSimulation(VkCommandBuffer commandBuffer, std::uint32_t frameIndex,
                                  double now) = 0;
    virtual void recordDraw(VkCommandBuffer commandBuffer, ParticleChannel channel,
                            const glm::mat4& logicalToNdc, bool postFxPass) = 0;
    virtual bool needsFrame(double now) const = 0;
    // One emitter's state for this frame, kept until the next simulation step.
    virtual void submit(const ParticleEmitterSubmission& submission) = 0;
    // The world channel's own matrix, and where its origin now is (logical
    // pixels): world particles keep their place as the origin moves.
    virtual void setWorldToNdc(const glm::mat4& worldToNdc, Point origin) = 0;
};

} // namespace Vorel
