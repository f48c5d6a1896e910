#pragma once

#include "renderer/Model.h"
#include "renderer/PostFxConfig.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>

namespace Vorel {

class VulkanRenderer;

// The post-processing a renderer owns. It outlives device loss and swapchain
// rebuilds; the effects library implements it.
class PostFxBackend {
public:
    virtual ~PostFxBackend() = default;

    // The next frame prepares its resources again (the render size changed).
    virtual void markResourcesForPreparation() = 0;
    // Once per frame before acquisition: makes or releases what the frame needs.
    virtual void prepareResources(VulkanRenderer& renderer, bool usesScaledRenderTarget) = 0;
    // Whether this frame is recorded through post-processing.
    virtual bool prepareRecording(VulkanRenderer& renderer, bool usesScaledRenderTarget) = 0;
    virtual bool recordFrame(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                             std::uint32_t imageIndex) = 0;
    // Where the scene draws end and the UI draws begin; -1 when unset.
    virtual void setUiBoundary(std::int64_t drawIndex) = 0;
    virtual std::int64_t uiBoundary() const = 0;
    // Destroys the size-dependent targets; what belongs to the render pass stays.
    virtual void releaseRenderTargets(VulkanRenderer& renderer) = 0;
    // Destroys everything, render-pass resources included; the object stays usable.
    virtual void shutdown(VulkanRenderer& renderer) = 0;
    // The full-screen quad of the final composite, uploaded with the meshes
    // of every post-processed frame; null while there is none.
    virtual const std::shared_ptr<vkr::Model>& compositeQuad() const = 0;

    // The configuration. Setters only record what changed; the next frame
    // builds what it needs. A pass id that names no pass is ignored.
    virtual void setConfig(const PostFxConfig& config) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setPassEnabled(const std::string& passId, bool enabled) = 0;
    virtual void setParam(const std::string& passId, const std::string& name,
                          const PostFxParamValue& value) = 0;
    virtual void patchParams(const std::string& passId, const PostFxParams& values) = 0;
    // Off, with no passes.
    virtual void clearConfig() = 0;
    // On, with at least one pass on.
    virtual bool active() const = 0;
};

} // namespace Vorel
