#pragma once

#include "effects/VulkanPostFxPassGPU.h"
#include "effects/PostFxRenderTargets.h"
#include "effects/PostFxScenePipelines.h"
#include "effects/PostFxSettings.h"
#include "effects/PostFxSharedResources.h"
#include "renderer/PostFxBackend.h"

#include <vector>

namespace Vorel {

// Post-processing of one renderer: keeps the window's configuration and
// builds, lazily and only when something changed, the shared resources, the
// render targets and one record per pass. Frames are not recorded through
// the passes yet: each frame is prepared and then drawn on the renderer's
// direct path.
class VulkanPostFxBackend : public PostFxBackend {
public:
    VulkanPostFxBackend() = default;
    ~VulkanPostFxBackend() override = default;
    VulkanPostFxBackend(const VulkanPostFxBackend&) = delete;
    VulkanPostFxBackend& operator=(const VulkanPostFxBackend&) = delete;

    void markResourcesForPreparation() override;
    void prepareResources(VulkanRenderer& renderer, bool usesScaledRenderTarget) override;
    bool prepareRecording(VulkanRenderer& renderer, bool usesScaledRenderTarget) override;
    bool recordFrame(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                     std::uint32_t imageIndex) override;
    void setUiBoundary(std::int64_t drawIndex) override { uiBoundary_ = drawIndex; }
    std::int64_t uiBoundary() const override { return uiBoundary_; }
    void releaseRenderTargets(VulkanRenderer& renderer) override;
    void shutdown(VulkanRenderer& renderer) override;
    const std::shared_ptr<vkr::Model>& compositeQuad() const override {
        return shared_.compositeQuad();
    }

    void setConfig(const PostFxConfig& config) override { settings_.setConfig(config); }
    void setEnabled(bool enabled) override { settings_.setEnabled(enabled); }
    void setPassEnabled(const std::string& passId, bool enabled) override {
        settings_.setPassEnabled(passId, enabled);
    }
    void setParam(const std::string& passId, const std::string& name,
                  const PostFxParamValue& value) override;
    void patchParams(const std::string& passId, const PostFxParams& values) override;
    void clearConfig() override { settings_.clearConfig(); }
    bool active() const override { return settings_.active(); }

    // What prepareRecording decides: builds the targets the frame needs and
    // answers whether the frame goes through post-processing.
    bool prepareFrame(VulkanRenderer& renderer, bool usesScaledRenderTarget);
    // Brings the frame slot's parameter block of pass `index` up to date;
    // called just before the pass is recorded.
    void updateUBO(std::size_t index, std::uint32_t frameSlot);

    const PostFxSettings& settings() const { return settings_; }
    bool sharedReady() const { return sharedReady_; }
    const PostFxSharedResources& shared() const { return shared_; }
    const PostFxRenderTargets& targets() const { return targets_; }
    const PostFxScenePipelines& scenePipelines() const { return scenePipelines_; }
    const std::vector<VulkanPostFxPassGPU>& passGpu() const { return passGpu_; }

private:
    bool waitForGpu(VulkanRenderer& renderer) const;
    bool initializeSharedResources(VulkanRenderer& renderer);
    void cleanupSharedResources(VulkanRenderer& renderer);
    bool ensureRenderTargets(VulkanRenderer& renderer);
    void rebuildPasses(VulkanRenderer& renderer);
    void retargetPasses();
    void markParamsChanged(const std::string& passId);

    PostFxSettings settings_;
    std::int64_t uiBoundary_ = -1;
    // The targets may name what the renderer replaced (its size changed).
    bool targetsStale_ = false;
    bool sharedReady_ = false;
    PostFxSharedResources shared_;
    PostFxRenderTargets targets_;
    PostFxScenePipelines scenePipelines_;
    // Index-aligned with the configured passes once built.
    std::vector<VulkanPostFxPassGPU> passGpu_;
    VkDevice device_ = VK_NULL_HANDLE;
};

} // namespace Vorel
