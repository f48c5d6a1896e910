#pragma once

#include "renderer/Model.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <memory>

namespace Vorel {

// What every post-processed frame of a window shares, whatever its size and
// passes: the render passes of the scene, the UI overlay and the effects,
// the sampler and layouts of the effect shaders, the descriptor pool of the
// effect and composite sets, and the full-screen composite quad.
class PostFxSharedResources {
public:
    struct Settings {
        VkDevice device = VK_NULL_HANDLE;
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        // Post-processing is on (else only a scaled target is needed).
        bool active = false;
        VkFormat swapchainFormat = VK_FORMAT_UNDEFINED;
        VkFormat depthStencilFormat = VK_FORMAT_UNDEFINED;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
        // The renderer's layout of one texture set.
        VkDescriptorSetLayout textureSetLayout = VK_NULL_HANDLE;
        std::uint32_t framesInFlight = 1;
    };
    static constexpr std::uint32_t pushBytes = 32;

    PostFxSharedResources() = default;
    PostFxSharedResources(const PostFxSharedResources&) = delete;
    PostFxSharedResources& operator=(const PostFxSharedResources&) = delete;

    // Everything but the scene pipelines, in order; a failure writes its
    // line to standard error and leaves what was made for destroy().
    bool create(const Settings& settings);
    void destroy(VkDevice device);

    VkFormat hdrFormat() const { return hdrFormat_; }
    VkSampleCountFlagBits samples() const { return samples_; }
    VkFormat depthStencilFormat() const { return depthStencilFormat_; }
    VkRenderPass effectPass() const { return effectPass_; }
    VkRenderPass scenePass() const { return scenePass_; }
    // Null with more than one sample.
    VkRenderPass uiOverlayPass() const { return uiOverlayPass_; }
    VkSampler rtSampler() const { return sampler_; }
    VkDescriptorSetLayout effectSetLayout() const { return effectSetLayout_; }
    VkPipelineLayout effectPipelineLayout() const { return effectPipelineLayout_; }
    VkDescriptorPool effectPool() const { return pool_; }
    VkDescriptorSet compositeSet(std::size_t target) const { return compositeSets_[target]; }
    const std::shared_ptr<vkr::Model>& compositeQuad() const { return compositeQuad_; }

private:
    VkFormat chooseHdrFormat(const Settings& settings) const;
    bool createEffectPass();
    bool createScenePass();
    bool createUiOverlayPass();
    bool createSampler();
    bool createEffectLayouts();
    bool createPool(std::uint32_t framesInFlight);
    bool allocateCompositeSets(VkDescriptorSetLayout textureSetLayout);

    VkDevice device_ = VK_NULL_HANDLE;
    VkFormat hdrFormat_ = VK_FORMAT_UNDEFINED;
    VkFormat depthStencilFormat_ = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits samples_ = VK_SAMPLE_COUNT_1_BIT;
    VkRenderPass effectPass_ = VK_NULL_HANDLE;
    VkRenderPass scenePass_ = VK_NULL_HANDLE;
    VkRenderPass uiOverlayPass_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    VkDescriptorSetLayout effectSetLayout_ = VK_NULL_HANDLE;
    VkPipelineLayout effectPipelineLayout_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    std::array<VkDescriptorSet, 2> compositeSets_{};
    std::shared_ptr<vkr::Model> compositeQuad_;
};

} // namespace Vorel
