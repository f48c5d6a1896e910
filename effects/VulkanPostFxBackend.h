#pragma once

#include "effects/PostFxFramePlan.h"
#include "effects/PostFxRenderTargets.h"
#include "effects/VulkanPostFxPassGPU.h"
#include "effects/PostFxScenePipelines.h"
#include "effects/PostFxSettings.h"
#include "effects/PostFxSharedResources.h"
#include "renderer/PostFxBackend.h"

#include <vector>

namespace Vorel {

// Post-processing of one renderer: keeps the window's configuration, builds,
// lazily and only when something changed, the shared resources, the render
// targets and one record per pass, and records the frames that go through
// the passes or through a render target of another size than the window's.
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

    // A world-particle position no draw has.
    static constexpr std::size_t noParticles = static_cast<std::size_t>(-1);
    // Each pass writes its built-in pipelines' draws to `drawData` from its
    // first free place on, and moves that place past them.
    void recordScenePass(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                         const PostFxFramePlan& plan, DrawDataBuffers::Region& drawData);
    // The UI draws from `first` over what target `target` holds.
    void recordUiPass(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                      std::size_t target, std::size_t first, DrawDataBuffers::Region& drawData);
    // Queued draws [first, last) into the open scene or UI pass, as the
    // renderer records them, with the world particles before draw
    // `worldParticlesAt` (or after the last when it is `last`).
    void recordDraws(VulkanRenderer& renderer, VkCommandBuffer commandBuffer, std::size_t first,
                     std::size_t last, std::size_t worldParticlesAt,
                     DrawDataBuffers::Region& drawData);
    // The group's passes from target `source`; the target holding the result.
    std::size_t recordEffectPasses(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                                   std::size_t source, const std::vector<std::size_t>& group);
    // Target `result` scaled over the swapchain image, then what is drawn
    // over it unprocessed; its main-pipeline draws go to `drawData` from its
    // first free place on.
    void recordComposite(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                         std::uint32_t imageIndex, std::size_t result,
                         const DrawDataBuffers::Region& drawData);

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
    // Which passes can run this frame; kept to be refilled, not reallocated.
    std::vector<bool> readySet_;
    VkDevice device_ = VK_NULL_HANDLE;
};

} // namespace Vorel
