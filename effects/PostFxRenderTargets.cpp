/*
 * Builds and releases the images and framebuffers that the scene and the effect passes draw into.
 * create makes the shared attachments first, then each target with its two framebuffers and its
 * composite descriptor set. The depth view is borrowed from the swapchain when the sizes match and
 * owned otherwise, and serves checks that choice against a new request. Any failure goes through
 * failed, which destroys the whole set, so a partial build is not left behind.
 */
#include "effects/PostFxRenderTargets.h"

#include "renderer/DeviceMemory.h"
#include "renderer/VkStructure.h"

#include <iostream>
#include <vector>

namespace Vorel {
namespace {

bool sameExtent(const VkExtent2D& a, const VkExtent2D& b) {
    return a.width == b.width && a.height == b.height;
}

} // namespace

// The first target's image stands for a complete build, as a failed one is destroyed. At swapchain
// size the borrowed depth view must also be the same handle, so a new swapchain depth view of
// equal size still calls for a rebuild.
bool PostFxRenderTargets::serves(const Request& request) const {
    if (!targets_[0].image || !sameExtent(request.extent, extent_))
        return false;
    if (sameExtent(request.extent, request.swapchainExtent))
        return !ownsDepthStencil() && depthView_ == request.swapchainDepthView;
    return ownsDepthStencil();
}

// Expects the state destroy leaves, since it does not release an earlier build itself. On false,
// everything made so far is already destroyed and the extent is back to 0 by 0.
bool PostFxRenderTargets::create(VkDevice device, VkPhysicalDevice physicalDevice,
                                 const PostFxSharedResources& shared, const Request& request) {
    device_ = device;
    extent_ = request.extent;
    // Must come before the targets, whose scene framebuffers use the multisampled view and
    // depthView_.
    if (!createAttachments(physicalDevice, shared, request))
        return false;
    for (std::size_t index = 0; index < targets_.size(); ++index) {
        if (!createTarget(physicalDevice, shared, targets_[index]))
            return false;
        pointCompositeSet(shared, index);
    }
    // Counts completed builds only, and destroy does not reset it, so a changed value means that
    // the views are new.
    ++build_;
    return true;
}

bool PostFxRenderTargets::createAttachments(VkPhysicalDevice physicalDevice,
                                            const PostFxSharedResources& shared,
                                            const Request& request) {
    const VkSampleCountFlagBits samples = shared.samples();
    if (samples != VK_SAMPLE_COUNT_1_BIT) {
        // The usage flags allow this image to be an attachment only; sampling and copying use the
        // single-sampled targets.
        const auto info = DeviceMemory::image2D(
            shared.hdrFormat(), extent_.width, extent_.height,
            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT, 1,
            samples);
        if (const char* failure = DeviceMemory::createImageWithView(
                device_, physicalDevice, info, VK_IMAGE_ASPECT_COLOR_BIT,
                {"[postfx] Failed to create MSAA scene image",
                 "[postfx] No memory type for MSAA scene image",
                 "[postfx] Failed to allocate MSAA scene memory",
                 "[postfx] Failed to bind MSAA scene memory",
                 "[postfx] Failed to create MSAA scene view"},
                msaa_.image, msaa_.memory, msaa_.view))
            return failed(failure);
    }
    if (sameExtent(extent_, request.swapchainExtent)) {
        // A borrowed view: depth_ stays empty, so destroy forgets this handle without destroying
        // it.
        depthView_ = request.swapchainDepthView;
        return true;
    }
    // Framebuffer attachments must be at least as large as the framebuffer.
    const auto info =
        DeviceMemory::image2D(shared.depthStencilFormat(), extent_.width, extent_.height,
                              VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, 1, samples);
    if (const char* failure = DeviceMemory::createImageWithView(
            device_, physicalDevice, info,
            VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
            {"[postfx] Failed to create scene depth/stencil image",
             "[postfx] No memory type for scene depth/stencil image",
             "[postfx] Failed to allocate scene depth/stencil memory",
             "[postfx] Failed to bind scene depth/stencil memory",
             "[postfx] Failed to create scene depth/stencil view"},
            depth_.image, depth_.memory, depth_.view))
        return failed(failure);
    // An alias of the owned view, which is destroyed through depth_.
    depthView_ = depth_.view;
    return true;
}

bool PostFxRenderTargets::createTarget(VkPhysicalDevice physicalDevice,
                                       const PostFxSharedResources& shared, Target& target) {
    const auto info = DeviceMemory::image2D(shared.hdrFormat(), extent_.width, extent_.height,
                                            VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
                                                VK_IMAGE_USAGE_SAMPLED_BIT |
                                                VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT);
    if (const char* failure = DeviceMemory::createImageWithView(
            device_, physicalDevice, info, VK_IMAGE_ASPECT_COLOR_BIT,
            {"[postfx] Failed to create render target image",
             "[postfx] No memory type for render target image",
             "[postfx] Failed to allocate render target memory",
             "[postfx] Failed to bind render target memory",
             "[postfx] Failed to create render target view"},
            target.image, target.memory, target.view))
        return failed(failure);
    // The order has to match the scene pass's attachments: target, depth, or with multisampling
    // the multisampled view, target, depth.
    std::vector<VkImageView> sceneViews{target.view, depthView_};
    if (multisampled())
        sceneViews.insert(sceneViews.begin(), msaa_.view);
    // Both framebuffers draw to the same image, the effect one without depth. The && matters:
    // after a first failure everything is destroyed, and the second call would use dead views.
    return createFramebuffer(shared.effectPass(), {target.view}, target.effectFramebuffer) &&
           createFramebuffer(shared.scenePass(), sceneViews, target.sceneFramebuffer);
}

bool PostFxRenderTargets::createFramebuffer(VkRenderPass pass,
                                            const std::vector<VkImageView>& views,
                                            VkFramebuffer& framebuffer) {
    auto info = vkStructure<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    info.renderPass = pass;
    info.attachmentCount = static_cast<std::uint32_t>(views.size());
    info.pAttachments = views.data();
    info.width = extent_.width;
    info.height = extent_.height;
    info.layers = 1;
    if (vkCreateFramebuffer(device_, &info, nullptr, &framebuffer) != VK_SUCCESS) {
        // Vulkan leaves the handle undefined on failure, and failed would otherwise pass it to
        // vkDestroyFramebuffer.
        framebuffer = VK_NULL_HANDLE;
        return failed("[postfx] Failed to create render target framebuffer");
    }
    return true;
}

// Each target has its own composite set, rewritten here because a build makes new views. The image
// must be in the named layout whenever the set is used to sample it. Ordinary bindings may not be
// updated while submitted commands still use the set.
void PostFxRenderTargets::pointCompositeSet(const PostFxSharedResources& shared,
                                            std::size_t index) const {
    const VkDescriptorImageInfo image{shared.rtSampler(), targets_[index].view,
                                      VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    auto write = vkStructure<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = shared.compositeSet(index);
    write.dstBinding = 0;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
}

// Returns false so that callers can report, clean up and leave in one statement. It resets every
// target, including one a caller is still filling, so nothing may be added after it.
bool PostFxRenderTargets::failed(const char* message) {
    std::cerr << message << '\n';
    destroy(device_);
    return false;
}

// The view goes before the image it refers to, and is set to null so that a second call does not
// destroy it again.
void PostFxRenderTargets::destroyAttachment(Attachment& attachment) {
    if (attachment.view)
        vkDestroyImageView(device_, attachment.view, nullptr);
    attachment.view = VK_NULL_HANDLE;
    DeviceMemory::destroyImage(device_, attachment.image, attachment.memory);
}

// The GPU must have finished with these objects. Cleared handles make a repeated call do nothing
// more, and a null device returns at once.
void PostFxRenderTargets::destroy(VkDevice device) {
    if (!device)
        return;
    // destroyAttachment works through device_, so it must be set before the calls below.
    device_ = device;
    destroyAttachment(msaa_);
    destroyAttachment(depth_);
    for (Target& target : targets_) {
        // Framebuffers go first, then the view they refer to, then the image and its memory.
        for (VkFramebuffer framebuffer : {target.effectFramebuffer, target.sceneFramebuffer}) {
            if (framebuffer)
                vkDestroyFramebuffer(device, framebuffer, nullptr);
        }
        if (target.view)
            vkDestroyImageView(device, target.view, nullptr);
        DeviceMemory::destroyImage(device, target.image, target.memory);
        target = Target{};
    }
    depthView_ = VK_NULL_HANDLE;
    extent_ = {0, 0};
}

} // namespace Vorel
