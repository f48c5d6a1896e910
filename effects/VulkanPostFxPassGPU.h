#pragma once

#include "effects/PostFxParamLayout.h"
#include "effects/PostFxSharedResources.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Vorel {

class Assets;

// The GPU objects of one post-processing pass: its pipeline, a 256-byte
// parameter block for each frame in flight (so a change never touches a
// block an earlier frame may still read) and, for each frame slot, one
// descriptor set per render target it can read. A pass that failed to build
// keeps its record without a pipeline.
class VulkanPostFxPassGPU {
public:
    struct Context {
        VkDevice device = VK_NULL_HANDLE;
        VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
        Assets* assets = nullptr;
        const PostFxSharedResources* shared = nullptr;
        std::uint32_t frameSlots = 1;
        std::array<VkImageView, 2> targetViews{};
        // The targets' build the views belong to.
        std::uint64_t targetsBuild = 0;
    };

    VulkanPostFxPassGPU() = default;
    ~VulkanPostFxPassGPU();
    VulkanPostFxPassGPU(const VulkanPostFxPassGPU&) = delete;
    VulkanPostFxPassGPU& operator=(const VulkanPostFxPassGPU&) = delete;

    // Builds the record; each failure writes its line to standard error and
    // releases what was made.
    bool build(const Context& context, const PostFxPass& pass);
    void release();

    bool ready() const { return pipeline_ != VK_NULL_HANDLE; }
    VkPipeline pipeline() const { return pipeline_; }
    // The set of the frame slot that reads render target `source`.
    VkDescriptorSet set(std::uint32_t frameSlot, std::size_t source) const;
    const PostFxParamLayout& layout() const { return layout_; }

    // Points the sets at a new build of the render targets.
    void retarget(const std::array<VkImageView, 2>& views, std::uint64_t targetsBuild);
    std::uint64_t targetsBuild() const { return targetsBuild_; }

    // The parameters changed: every slot's block is written again before it
    // is next used, and names without a slot are reported once more.
    void markParamsChanged();
    // Writes the frame slot's block when it is behind the parameters.
    void updateBlock(std::uint32_t frameSlot, const PostFxPass& pass);
    std::span<const std::byte, PostFxParamLayout::blockBytes> block(std::uint32_t frameSlot) const;

private:
    bool createPipeline(const Context& context, const PostFxPass& pass);
    bool createBlocks(const Context& context);
    bool allocateSets(const Context& context, const PostFxPass& pass);
    std::byte* blockData(std::uint32_t frameSlot) const;

    VkDevice device_ = VK_NULL_HANDLE;
    VkDescriptorPool pool_ = VK_NULL_HANDLE;
    VkSampler sampler_ = VK_NULL_HANDLE;
    VkPipeline pipeline_ = VK_NULL_HANDLE;
    VkBuffer blocks_ = VK_NULL_HANDLE;
    VkDeviceMemory blockMemory_ = VK_NULL_HANDLE;
    std::byte* mapped_ = nullptr;
    // Two per frame slot: reading target 0, then target 1.
    std::vector<VkDescriptorSet> sets_;
    PostFxParamLayout layout_;
    std::vector<bool> slotBehind_;
    bool reportUnknown_ = true;
    std::uint64_t targetsBuild_ = 0;
};

} // namespace Vorel
