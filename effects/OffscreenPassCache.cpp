#include "effects/OffscreenPassCache.h"

#include "renderer/VkStructure.h"

#include <array>
#include <iostream>
#include <vector>

namespace Vorel {
namespace {

VkAttachmentDescription description(VkFormat format, VkSampleCountFlagBits samples,
                                    VkAttachmentLoadOp load, VkAttachmentStoreOp store,
                                    VkImageLayout initial, VkImageLayout final) {
    VkAttachmentDescription attachment{};
    attachment.format = format;
    attachment.samples = samples;
    attachment.loadOp = load;
    attachment.storeOp = store;
    attachment.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachment.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachment.initialLayout = initial;
    attachment.finalLayout = final;
    return attachment;
}

} // namespace

OffscreenPassCache::~OffscreenPassCache() {
    release(VK_NULL_HANDLE);
}

OffscreenPassCache::Change OffscreenPassCache::changeFor(const Key& key, VkImage target) const {
    if (!renderPass_ || !(key == key_))
        return Change::Everything;
    if (target == targetImage_ && framebuffer_)
        return Change::None;
    return Change::Target;
}

bool OffscreenPassCache::ensure(VkDevice device, const MemoryTypeFinder& findMemory,
                                const Key& key, VkImage target) {
    device_ = device;
    switch (changeFor(key, target)) {
    case Change::None:
        return true;
    case Change::Everything:
        release(device);
        device_ = device;
        if (!rebuild(findMemory, key))
            return false;
        break;
    case Change::Target:
        releaseTarget();
        break;
    }
    if (!createTargetView(target) || !createFramebuffer())
        return false;
    targetImage_ = target;
    return true;
}

bool OffscreenPassCache::rebuild(const MemoryTypeFinder& findMemory, const Key& key) {
    if (!createRenderPass(key))
        return false;
    if (key.samples != VK_SAMPLE_COUNT_1_BIT &&
        !createAttachment(findMemory, key, key.colour, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                          key.samples, VK_IMAGE_ASPECT_COLOR_BIT,
                          {"Failed to create offscreen MSAA color image",
                           "Failed to allocate offscreen MSAA color memory",
                           "Failed to bind offscreen MSAA color memory",
                           "Failed to create offscreen MSAA color view"},
                          msaa_))
        return false;
    if (!createAttachment(findMemory, key, key.depthStencil,
                          VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, key.samples,
                          VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT,
                          {"Failed to create offscreen depth/stencil image",
                           "Failed to allocate offscreen depth/stencil memory",
                           "Failed to bind offscreen depth/stencil memory",
                           "Failed to create offscreen depth/stencil view"},
                          depth_))
        return false;
    key_ = key;
    return true;
}

bool OffscreenPassCache::createRenderPass(const Key& key) {
    const bool multisampled = key.samples != VK_SAMPLE_COUNT_1_BIT;
    constexpr VkImageLayout colourLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    constexpr VkImageLayout depthLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    std::vector<VkAttachmentDescription> attachments;
    if (multisampled) {
        attachments.push_back(description(key.colour, key.samples, VK_ATTACHMENT_LOAD_OP_CLEAR,
                                          VK_ATTACHMENT_STORE_OP_DONT_CARE,
                                          VK_IMAGE_LAYOUT_UNDEFINED, colourLayout));
        attachments.push_back(description(key.colour, VK_SAMPLE_COUNT_1_BIT,
                                          VK_ATTACHMENT_LOAD_OP_DONT_CARE,
                                          VK_ATTACHMENT_STORE_OP_STORE, colourLayout,
                                          colourLayout));
    } else {
        attachments.push_back(description(key.colour, VK_SAMPLE_COUNT_1_BIT,
                                          VK_ATTACHMENT_LOAD_OP_CLEAR,
                                          VK_ATTACHMENT_STORE_OP_STORE, colourLayout,
                                          colourLayout));
    }
    VkAttachmentDescription depth = description(
        key.depthStencil, key.samples, VK_ATTACHMENT_LOAD_OP_DONT_CARE,
        VK_ATTACHMENT_STORE_OP_DONT_CARE, VK_IMAGE_LAYOUT_UNDEFINED, depthLayout);
    depth.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments.push_back(depth);

    const VkAttachmentReference colour{0, colourLayout};
    const VkAttachmentReference resolve{1, colourLayout};
    const VkAttachmentReference depthReference{multisampled ? 2u : 1u, depthLayout};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour;
    subpass.pResolveAttachments = multisampled ? &resolve : nullptr;
    subpass.pDepthStencilAttachment = &depthReference;
    VkSubpassDependency dependency{};
    dependency.srcSubpass = VK_SUBPASS_EXTERNAL;
    dependency.dstSubpass = 0;
    dependency.srcStageMask =
        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_EARLY_FRAGMENT_TESTS_BIT;
    dependency.dstStageMask = dependency.srcStageMask;
    dependency.dstAccessMask =
        VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    auto info = vkStructure<VkRenderPassCreateInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO);
    info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &dependency;
    if (vkCreateRenderPass(device_, &info, nullptr, &renderPass_) != VK_SUCCESS) {
        renderPass_ = VK_NULL_HANDLE;
        return failed("Failed to create offscreen render pass");
    }
    return true;
}

bool OffscreenPassCache::createAttachment(const MemoryTypeFinder& findMemory, const Key& key,
                                          VkFormat format, VkImageUsageFlags usage,
                                          VkSampleCountFlagBits samples,
                                          VkImageAspectFlags aspect,
                                          const AttachmentFailures& failures, Attachment& out) {
    auto image = vkStructure<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    image.imageType = VK_IMAGE_TYPE_2D;
    image.format = format;
    image.extent = {static_cast<std::uint32_t>(key.width), static_cast<std::uint32_t>(key.height),
                    1};
    image.mipLevels = 1;
    image.arrayLayers = 1;
    image.samples = samples;
    image.tiling = VK_IMAGE_TILING_OPTIMAL;
    image.usage = usage;
    image.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    image.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (vkCreateImage(device_, &image, nullptr, &out.image) != VK_SUCCESS) {
        out.image = VK_NULL_HANDLE;
        return failed(failures.image);
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device_, out.image, &requirements);
    auto allocation = vkStructure<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex =
        findMemory(requirements.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (vkAllocateMemory(device_, &allocation, nullptr, &out.memory) != VK_SUCCESS) {
        out.memory = VK_NULL_HANDLE;
        return failed(failures.memory);
    }
    if (vkBindImageMemory(device_, out.image, out.memory, 0) != VK_SUCCESS)
        return failed(failures.bind);
    auto view = vkStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = out.image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = format;
    view.subresourceRange = {aspect, 0, 1, 0, 1};
    if (vkCreateImageView(device_, &view, nullptr, &out.view) != VK_SUCCESS) {
        out.view = VK_NULL_HANDLE;
        return failed(failures.view);
    }
    return true;
}

bool OffscreenPassCache::createTargetView(VkImage target) {
    auto view = vkStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = target;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = key_.colour;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vkCreateImageView(device_, &view, nullptr, &targetView_) != VK_SUCCESS) {
        targetView_ = VK_NULL_HANDLE;
        return failed("Failed to create offscreen target attachment view");
    }
    return true;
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
        if (attachment.image)
            vkDestroyImage(device_, attachment.image, nullptr);
        if (attachment.memory)
            vkFreeMemory(device_, attachment.memory, nullptr);
    }
    attachment = {};
}

void OffscreenPassCache::release(VkDevice device) {
    if (device)
        device_ = device;
    releaseTarget();
    destroyAttachment(depth_);
    destroyAttachment(msaa_);
    if (device_ && renderPass_)
        vkDestroyRenderPass(device_, renderPass_, nullptr);
    renderPass_ = VK_NULL_HANDLE;
    key_ = {};
    device_ = VK_NULL_HANDLE;
}

bool OffscreenPassCache::failed(const char* message) {
    std::cerr << message << '\n';
    release(device_);
    return false;
}

} // namespace Vorel
