#pragma once

#include "effects/PostFxSettings.h"
#include "renderer/PostFxBackend.h"

namespace Vorel {

// Post-processing of one renderer. It keeps the window's configuration;
// no pass is built yet, so no frame is ever recorded through it.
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

    void setConfig(const PostFxConfig& config) override { settings_.setConfig(config); }
    void setEnabled(bool enabled) override { settings_.setEnabled(enabled); }
    void setPassEnabled(const std::string& passId, bool enabled) override {
        settings_.setPassEnabled(passId, enabled);
    }
    void setParam(const std::string& passId, const std::string& name,
                  const PostFxParamValue& value) override {
        settings_.setParam(passId, name, value);
    }
    void patchParams(const std::string& passId, const PostFxParams& values) override {
        settings_.patchParams(passId, values);
    }
    const PostFxSettings& settings() const { return settings_; }

    bool resourcesNeedPreparation() const { return resourcesNeedPreparation_; }

private:
    PostFxSettings settings_;
    bool resourcesNeedPreparation_ = true;
    std::int64_t uiBoundary_ = -1;
};

} // namespace Vorel
