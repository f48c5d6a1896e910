#pragma once

#include "effects/PostFxSharedResources.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>

namespace Vorel {

// The two HDR images a post-processed frame ping-pongs between, at the render
// extent, with their framebuffers, the multisampled scene image, and a
// depth/stencil image of the render extent when it differs from the
// swapchain's (whose own depth/stencil image is used otherwise).
class PostFxRenderTargets {
public:
    struct Target {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
        VkFramebuffer effectFramebuffer = VK_NULL_HANDLE;
        VkFramebuffer sceneFramebuffer = VK_NULL_HANDLE;
    };
    // What the targets are built for.
    struct Request {
        VkExtent2D extent{0, 0};
        VkExtent2D swapchainExtent{0, 0};
        // The swapchain's depth/stencil view, used when the extents agree.
        VkImageView swapchainDepthView = VK_NULL_HANDLE;
    };

    PostFxRenderTargets() = default;
    PostFxRenderTargets(const PostFxRenderTargets&) = delete;
    PostFxRenderTargets& operator=(const PostFxRenderTargets&) = delete;

    // The targets exist and serve the request as they are.
    bool serves(const Request& request) const;
    // Builds the targets (after the caller waited for the GPU and destroyed
    // the old ones) and points the composite sets at them; false after a
    // line on standard error, with nothing left.
    bool create(VkDevice device, VkPhysicalDevice physicalDevice,
                const PostFxSharedResources& shared, const Request& request);
    void destroy(VkDevice device);

    VkExtent2D extent() const { return extent_; }
    const Target& target(std::size_t index) const { return targets_[index]; }
    std::array<VkImageView, 2> views() const { return {targets_[0].view, targets_[1].view}; }
    bool multisampled() const { return msaa_.image != VK_NULL_HANDLE; }
    bool ownsDepthStencil() const { return depth_.image != VK_NULL_HANDLE; }
    // Counts the builds: pass sets written for another build name old views.
    std::uint64_t build() const { return build_; }

private:
    struct Attachment {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
    };

    bool createAttachments(VkPhysicalDevice physicalDevice, const PostFxSharedResources& shared,
                           const Request& request);
    bool createTarget(VkPhysicalDevice physicalDevice, const PostFxSharedResources& shared,
                      Target& target);
    bool createFramebuffer(VkRenderPass pass, const std::vector<VkImageView>& views,
                           VkFramebuffer& framebuffer);
    void pointCompositeSet(const PostFxSharedResources& shared, std::size_t index) const;
    void destroyAttachment(Attachment& attachment);
    bool failed(const char* message);

    VkDevice device_ = VK_NULL_HANDLE;
    VkExtent2D extent_{0, 0};
    VkImageView depthView_ = VK_NULL_HANDLE;
    std::array<Target, 2> targets_{};
    Attachment msaa_;
    Attachment depth_;
    std::uint64_t build_ = 0;
};

} // namespace Vorel
