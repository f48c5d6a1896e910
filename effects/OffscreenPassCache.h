#pragma once

#include "renderer/DeviceMemory.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace Vorel {

// The render pass, attachments and framebuffer for rendering into a target
// image with the attachments of the window's pass (an optional multisampled
// colour resolving into the target, and depth/stencil). Kept while the size,
// formats and sample count stay; a new target costs a view and a
// framebuffer. The owner makes sure the GPU is done before anything is
// replaced.
class OffscreenPassCache {
public:
    struct Key {
        int width = 0;
        int height = 0;
        VkFormat colour = VK_FORMAT_UNDEFINED;
        VkFormat depthStencil = VK_FORMAT_UNDEFINED;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
        bool operator==(const Key&) const = default;
    };
    OffscreenPassCache() = default;
    ~OffscreenPassCache();
    OffscreenPassCache(const OffscreenPassCache&) = delete;
    OffscreenPassCache& operator=(const OffscreenPassCache&) = delete;

    // What has to happen before the cache can serve the request.
    enum class Change { None, Target, Everything };
    Change changeFor(const Key& key, VkImage target) const;

    // Makes the cache serve `target` with `key`, after the owner waited for
    // the GPU when changeFor asked for a change. False after writing one line
    // to standard error; the cache is then empty.
    bool ensure(VkDevice device, VkPhysicalDevice physicalDevice, const Key& key,
                VkImage target);
    // Forgets a target image that is about to be destroyed.
    void forgetTarget(VkImage target);
    void release(VkDevice device);

    VkRenderPass renderPass() const { return renderPass_; }
    VkFramebuffer framebuffer() const { return framebuffer_; }

private:
    struct Attachment {
        VkImage image = VK_NULL_HANDLE;
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkImageView view = VK_NULL_HANDLE;
    };

    bool rebuild(VkPhysicalDevice physicalDevice, const Key& key);
    bool createRenderPass(const Key& key);
    bool createAttachment(VkPhysicalDevice physicalDevice, const VkImageCreateInfo& image,
                          VkImageAspectFlags aspect, const DeviceMemory::ImageFailures& failures,
                          Attachment& out);
    bool createTargetView(VkImage target);
    bool createFramebuffer();
    void releaseTarget();
    void destroyAttachment(Attachment& attachment);
    bool failed(const char* message);

    VkDevice device_ = VK_NULL_HANDLE;
    Key key_;
    VkRenderPass renderPass_ = VK_NULL_HANDLE;
    VkFramebuffer framebuffer_ = VK_NULL_HANDLE;
    VkImage targetImage_ = VK_NULL_HANDLE;
    VkImageView targetView_ = VK_NULL_HANDLE;
    Attachment msaa_;
    Attachment depth_;
};

} // namespace Vorel
