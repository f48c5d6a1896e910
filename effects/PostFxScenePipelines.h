#pragma once

#include "renderer/DrawRecorder.h"

#include <vulkan/vulkan_core.h>

#include <memory>
#include <unordered_map>

namespace vk {
class ShaderPool;
}

namespace Vorel {

class Assets;

// The renderer's main, mask-push and mask-pop pipelines built again for the
// HDR scene pass, and a pool for the custom pipelines' scene-pass variants.
// "/rom/shaders/draw_vertex.spv", "fragment.spv" and "mask_fragment.spv"
// replace the built-in programs, as they do for the renderer. Draws recorded
// into the scene pass bind these in place of the renderer's pipelines; the
// built-in ones read the per-draw buffer as the renderer's do.
class PostFxScenePipelines : public PipelineVariants {
public:
    // What the renderer's queued draws name. They stay valid until the
    // renderer's render pass changes, which destroys these first.
    struct RendererPipelines {
        VkPipeline main = VK_NULL_HANDLE;
        VkPipeline maskIncrement = VK_NULL_HANDLE;
        VkPipeline maskDecrement = VK_NULL_HANDLE;
        // Its custom pipelines; may be null.
        const vk::ShaderPool* pool = nullptr;
    };
    struct Target {
        VkDevice device = VK_NULL_HANDLE;
        VkRenderPass scenePass = VK_NULL_HANDLE;
        // The renderer's pipeline layout.
        VkPipelineLayout layout = VK_NULL_HANDLE;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
        // May be null: the built-in programs are used.
        Assets* assets = nullptr;
        RendererPipelines renderer;
    };

    PostFxScenePipelines();
    virtual ~PostFxScenePipelines();
    PostFxScenePipelines(const PostFxScenePipelines&) = delete;
    PostFxScenePipelines& operator=(const PostFxScenePipelines&) = delete;

    // False, with nothing left, when a program or a pipeline cannot be made.
    bool create(const Target& target);
    void destroy(VkDevice device);

    VkPipeline scene() const { return scene_; }
    VkPipeline maskPush() const { return maskPush_; }
    VkPipeline maskPop() const { return maskPop_; }
    vk::ShaderPool* variantPool() const { return variantPool_.get(); }
    // The scene pass's pipeline for one the renderer made: the custom ones
    // are built again for the scene pass on first use. One that cannot be
    // is drawn with the scene pipeline, said once per process.
    VkPipeline variantOf(VkPipeline pipeline) override;

private:
    VkPipeline customVariant(VkPipeline custom);

    RendererPipelines renderer_;
    // Custom pipelines of the renderer and what the scene pass draws them with.
    std::unordered_map<VkPipeline, VkPipeline> variantCache_;
    std::unique_ptr<vk::ShaderPool> variantPool_;
    VkPipeline scene_ = VK_NULL_HANDLE;
    VkPipeline maskPush_ = VK_NULL_HANDLE;
    VkPipeline maskPop_ = VK_NULL_HANDLE;
};

} // namespace Vorel
