#pragma once

#include "renderer/PostFxBackend.h"

namespace Vorel {

// Post-processing of one renderer. No pass exists yet, so no frame is ever
// recorded through it; it keeps the UI boundary and the preparation flag.
class VulkanPostFxBackend : public PostFxBackend {
public:
    void markResourcesForPreparation() override { resourcesNeedPreparation_ = true; }
    void prepareResources(VulkanRenderer& renderer, bool usesScaledRenderTarget) override;
    bool prepareRecording(VulkanRenderer& renderer, bool usesScaledRenderTarget) override;
    bool recordFrame(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                     std::uint32_t imageIndex) override;
    void setUiBoundary(std::int64_t drawIndex) override { uiBoundary_ = drawIndex; }
    std::int64_t uiBoundary() const override { return uiBoundary_; }
    void releaseRenderTargets(VulkanRenderer& renderer) override;
    void shutdown(VulkanRenderer& renderer) override;

    bool resourcesNeedPreparation() const { return resourcesNeedPreparation_; }

private:
    bool resourcesNeedPreparation_ = true;
    std::int64_t uiBoundary_ = -1;
};

} // namespace Vorel
