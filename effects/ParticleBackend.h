#pragma once

#include "renderer/ParticleSystem.h"

#include <array>

namespace Vorel {

// The GPU particles of one renderer. It makes its particle and spawn-command
// storage for the capacity it is given; there is no simulation yet, so it
// records nothing and never asks for a frame.
class ParticleBackend : public ParticleSystem {
public:
    ParticleBackend() = default;
    ~ParticleBackend() override;
    ParticleBackend(const ParticleBackend&) = delete;
    ParticleBackend& operator=(const ParticleBackend&) = delete;

    bool initialize(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                    VulkanFrameBackend& frames, Assets* assets, std::uint32_t capacity,
                    VkRenderPass mainPass, VkRenderPass secondPass,
                    VkSampleCountFlagBits samples) override;
    void shutdown() override;
    // Nothing is drawn yet, so there is nothing to build.
    bool createSceneGraphicsPipelines(VkRenderPass, VkSampleCountFlagBits) override {
        return true;
    }
    bool recordSimulation(VkCommandBuffer, std::uint32_t, double) override { return true; }
    void recordDraw(VkCommandBuffer, ParticleChannel, const glm::mat4&, bool) override {}
    bool needsFrame(double) const override { return false; }

private:
    struct Storage {
        VkBuffer buffer = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
    };

    VkDevice device_ = VK_NULL_HANDLE;
    // Particle records, then spawn commands.
    std::array<Storage, 2> storage_;
};

} // namespace Vorel
