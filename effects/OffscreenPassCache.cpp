/*
 * Builds and keeps the Vulkan objects for one offscreen pass, and replaces only what a new request
 * makes stale. ensure asks changeFor how much differs, then either returns at once, swaps the
 * target's view and framebuffer, or releases everything and goes through rebuild. The creation
 * steps share device_ and key_, so rebuild must have stored the key before the target view and
 * framebuffer are made. A creation failure runs through failed, which empties the cache, so the
 * next ensure starts from nothing.
 */
#include "effects/OffscreenPassCache.h"

#include "renderer/ColourDepthRenderPass.h"
#include "renderer/VkStructure.h"

#include <iostream>
#include <vector>

namespace Vorel {
OffscreenPassCache::~OffscreenPassCache() {
    // A null device makes release use the remembered device_, so that device must still exist here
    // unless release has run already.
    release(VK_NULL_HANDLE);
}

OffscreenPassCache::Change OffscreenPassCache::changeFor(const Key& key, VkImage target) const {
    if (!renderPass_ || !(key == key_))
        return Change::Everything;
    // The framebuffer check matters after forgetTarget: targetImage_ is then null, and a null
    // target would otherwise count as already served.
    if (target == targetImage_ && framebuffer_)
        return Change::None;
    return Change::Target;
}

bool OffscreenPassCache::ensure(VkDevice device, VkPhysicalDevice physicalDevice,
                                const Key& key, VkImage target) {
    device_ = device;
    switch (changeFor(key, target)) {
    case Change::None:
        return true;
    case Change::Everything:
        release(device);
        // release ends by nulling device_, which the creation steps in rebuild need.
        device_ = device;
        if (!rebuild(physicalDevice, key))
            return false;
        break;
    case Change::Target:
        // The render pass and the attachments don't depend on which image is the target, so they
        // stay.
        releaseTarget();
        break;
    }
    if (!createTargetView(target) || !createFramebuffer())
        return false;
    targetImage_ = target;
    return true;
}

bool OffscreenPassCache::rebuild(VkPhysicalDevice physicalDevice, const Key& key) {
    if (!createRenderPass(key))
        return false;
    const auto width = static_cast<std::uint32_t>(key.width);
    const auto height = static_cast<std::uint32_t>(key.height);
    // With one sample the pass draws straight into the target, so msaa_ stays empty, and
    // createFramebuffer takes its null view as the sign to leave it out.
    if (key.samples != VK_SAMPLE_COUNT_1_BIT &&
        !createAttachment(physicalDevice,
                          DeviceMemory::image2D(key.colour, width, height,
                                                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT, 1,
                                                key.samples),
                          VK_IMAGE_ASPECT_COLOR_BIT,
                          {"Failed to create offscreen MSAA color image",
                           "Failed to allocate offscreen MSAA color memory",
                           "Failed to allocate offscreen MSAA color memory",
                           "Failed to bind offscreen MSAA color memory",
                           "Failed to create offscreen MSAA color view"},
                          msaa_))
        return false;
    if (!createAttachment(physicalDevice,
                          DeviceMemory::image2D(key.depthStencil, width, height,
                                                VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, 1,
                                                key.samples),
                          VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
                          {"Failed to create offscreen depth/stencil image",
                           "Failed to allocate offscreen depth/stencil memory",
                           "Failed to allocate offscreen depth/stencil memory",
                           "Failed to bind offscreen depth/stencil memory",
                           "Failed to create offscreen depth/stencil view"},
                          depth_))
        return false;
    // Stored only once the attachments exist; createTargetView takes its format and
    // createFramebuffer its size from here.
    key_ = key;
    return true;
}

bool OffscreenPassCache::createRenderPass(const Key& key) {
    constexpr VkImageLayout colourLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    constexpr VkAttachmentLoadOp clear = VK_ATTACHMENT_LOAD_OP_CLEAR;
    constexpr VkAttachmentLoadOp dontLoad = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    constexpr VkAttachmentStoreOp store = VK_ATTACHMENT_STORE_OP_STORE;
    constexpr VkAttachmentStoreOp dontStore = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // The target arrives in attachment layout and is left in it; the caller transitions it.
    std::vector<VkAttachmentDescription> attachments;
    // The order must match the views in createFramebuffer: with 4 samples, multisampled colour,
    // target, depth/stencil; with 1 sample, target, depth/stencil. The multisampled image is
    // cleared but not stored, since only its resolved result in the target is kept.
    if (key.samples != VK_SAMPLE_COUNT_1_BIT) {
        attachments.push_back(attachmentDescription(key.colour, key.samples, {clear, dontStore},
                                                    VK_IMAGE_LAYOUT_UNDEFINED, colourLayout));
        attachments.push_back(attachmentDescription(key.colour, VK_SAMPLE_COUNT_1_BIT,
                                                    {dontLoad, store}, colourLayout,
                                                    colourLayout));
    } else {
        attachments.push_back(attachmentDescription(key.colour, VK_SAMPLE_COUNT_1_BIT,
                                                    {clear, store}, colourLayout, colourLayout));
    }
    // Starting from the undefined layout is allowed because no earlier contents are loaded;
    // nothing is stored either, so depth and stencil last for one pass only.
    attachments.push_back(attachmentDescription(
        key.depthStencil, key.samples, {dontLoad, dontStore, clear, dontStore},
        VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL));
    renderPass_ = createColourDepthRenderPass(device_, attachments);
    return renderPass_ || failed("Failed to create offscreen render pass");
}

bool OffscreenPassCache::createAttachment(VkPhysicalDevice physicalDevice,
                                          const VkImageCreateInfo& image,
                                          VkImageAspectFlags aspect,
                                          const DeviceMemory::ImageFailures& failures,
                                          Attachment& out) {
    const char* failure = DeviceMemory::createImageWithView(
        device_, physicalDevice, image, aspect, failures, out.image, out.memory, out.view);
    return !failure || failed(failure);
}

bool OffscreenPassCache::createTargetView(VkImage target) {
    // The cache owns this view but not the target image: releaseTarget destroys the view and
    // merely forgets the image.
    targetView_ = DeviceMemory::createView(device_, target, key_.colour, VK_IMAGE_ASPECT_COLOR_BIT);
    return targetView_ || failed("Failed to create offscreen target attachment view");
}

bool OffscreenPassCache::createFramebuffer() {
    std::vector<VkImageView> views;
    if (msaa_.view)
        views.push_back(msaa_.view);
    views.push_back(targetView_);
    views.push_back(depth_.view);
    auto info = vkStructure<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    info.renderPass = renderPass_;
    info.attachmentCount = static_cast<std::uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = static_cast<std::uint32_t>(key_.width);
    info.height = static_cast<std::uint32_t>(key_.height);
    info.layers = 1;
    if (vkCreateFramebuffer(device_, &info, nullptr, &framebuffer_) != VK_SUCCESS) {
        // Vulkan gives no usable handle on failure, and release, called by failed, would otherwise
        // try to destroy whatever was left here.
        framebuffer_ = VK_NULL_HANDLE;
        return failed("Failed to create offscreen framebuffer");
    }
    return true;
}

void OffscreenPassCache::forgetTarget(VkImage target) {
    if (target && target == targetImage_)
        releaseTarget();
}

void OffscreenPassCache::releaseTarget() {
    if (device_) {
        // The framebuffer goes first because it refers to the view.
        if (framebuffer_)
            vkDestroyFramebuffer(device_, framebuffer_, nullptr);
        if (targetView_)
            vkDestroyImageView(device_, targetView_, nullptr);
    }
    framebuffer_ = VK_NULL_HANDLE;
    targetView_ = VK_NULL_HANDLE;
    targetImage_ = VK_NULL_HANDLE;
}

void OffscreenPassCache::destroyAttachment(Attachment& attachment) {
    if (device_) {
        if (attachment.view)
            vkDestroyImageView(device_, attachment.view, nullptr);
        DeviceMemory::destroyImage(device_, attachment.image, attachment.memory);
    }
    attachment = {};
}

void OffscreenPassCache::release(VkDevice device) {
    if (device)
        device_ = device;
    // The framebuffer goes first, then the views and images it refers to, then the render pass.
    // The handles end null, so a second call finds nothing left to destroy.
    releaseTarget();
    destroyAttachment(depth_);
    destroyAttachment(msaa_);
    if (device_ && renderPass_)
        vkDestroyRenderPass(device_, renderPass_, nullptr);
    renderPass_ = VK_NULL_HANDLE;
    key_ = {};
    device_ = VK_NULL_HANDLE;
}

// The result is always false, so callers can write `handle || failed(...)` and turn a null handle
// into one printed line, an emptied cache and a false result.
bool OffscreenPassCache::failed(const char* message) {
    std::cerr << message << '\n';
    release(device_);
    return false;
}

} // namespace Vorel
