#pragma once

#include <vulkan/vulkan_core.h>

#include <memory>

namespace vk {
class ShaderPool;
}

namespace Vorel {

class Assets;

// The renderer's main, mask-push and mask-pop pipelines built again for the
// HDR scene pass, and a pool for the custom pipelines' scene-pass variants.
// "/rom/shaders/vertex.spv", "fragment.spv" and "mask_fragment.spv" replace
// the built-in programs, as they do for the renderer.
class PostFxScenePipelines {
public:
    struct Target {
        VkDevice device = VK_NULL_HANDLE;
        VkRenderPass scenePass = VK_NULL_HANDLE;
        // The renderer's pipeline layout.
        VkPipelineLayout layout = VK_NULL_HANDLE;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
        // May be null: the built-in programs are used.
        Assets* assets = nullptr;
    };

    PostFxScenePipelines();
    ~PostFxScenePipelines();
    PostFxScenePipelines(const PostFxScenePipelines&) = delete;
    PostFxScenePipelines& operator=(const PostFxScenePipelines&) = delete;

    // False, with nothing left, when a program or a pipeline cannot be made.
    bool create(const Target& target);
    void destroy(VkDevice device);

    VkPipeline scene() const { return scene_; }
    VkPipeline maskPush() const { return maskPush_; }
    VkPipeline maskPop() const { return maskPop_; }
    vk::ShaderPool* variantPool() const { return variantPool_.get(); }

private:
    std::unique_ptr<vk::ShaderPool> variantPool_;
    VkPipeline scene_ = VK_NULL_HANDLE;
    VkPipeline maskPush_ = VK_NULL_HANDLE;
    VkPipeline maskPop_ = VK_NULL_HANDLE;
};

} // namespace Vorel
