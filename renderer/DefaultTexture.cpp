/*
 * Makes a descriptor pool, takes its first set and points it at a 1x1 image cleared to white.
 * create() drops what was there, then build() creates the objects in turn and throws at the first
 * failure. create() reports that and calls destroy(), which skips null handles, so each member
 * must be null or a live handle whenever an exception leaves build().
 */
#include "renderer/DefaultTexture.h"

#include "app/Debug.h"
#include "renderer/DeviceMemory.h"
#include "renderer/ImageClear.h"
#include "renderer/OneShotCommands.h"
#include "renderer/SamplerInfo.h"
#include "renderer/Texture.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanFrameBackend.h"

#include <iostream>
#include <stdexcept>

namespace vk {

namespace {
constexpr VkFormat whiteFormat = VK_FORMAT_R8G8B8A8_UNORM;
const OneShotCommands::Messages whiteUploadMessages{
    "Failed to allocate command buffer for default texture upload",
    "Failed to begin command buffer for default texture upload",
    "Failed to end command buffer for default texture upload",
    "Failed to submit default texture upload commands",
    "Failed to wait for default texture upload completion"};
} // namespace

DefaultTexture::DefaultTexture() = default;

DefaultTexture::~DefaultTexture() {
    destroy();
}

bool DefaultTexture::create(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                            Vorel::VulkanFrameBackend& frames, VkDescriptorSetLayout layout,
                            const char* context) {
    // This must come before device_ changes, since the old objects are destroyed with the device
    // that made them.
    destroy();
    device_ = device;
    try {
        build(physicalDevice, queue, frames, layout);
    } catch (const std::exception& error) {
        std::cerr << context << ": " << error.what() << '\n';
        destroy();
        return false;
    }
    // Made only after build() has succeeded, so texture() stays null after a failure.
    wrapper_ = std::make_unique<Texture>(set_, 1, 1);
    return true;
}

void DefaultTexture::build(VkPhysicalDevice physicalDevice, VkQueue queue,
                           Vorel::VulkanFrameBackend& frames, VkDescriptorSetLayout layout) {
    // One image-sampler descriptor for each set: layouts with more than one would empty the pool
    // before it reaches maxSets.
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, descriptorSets};
    auto poolInfo =
        Vorel::vkStructure<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    // Vulkan allows single sets to be freed only from a pool with this flag, and destroyTexture()
    // does so while the pool lives on.
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = descriptorSets;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    if (vkCreateDescriptorPool(device_, &poolInfo, nullptr, &pool_) != VK_SUCCESS) {
        // The handle is not to be relied on after a failure; null makes destroy() skip it.
        pool_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create texture descriptor pool");
    }
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    Vorel::Debug::stream(Vorel::Debug::Channel::Vulkan)
        << "[vulkan] Descriptor pool created: maxSets=" << descriptorSets
        << ", sampledImageDescriptors=" << descriptorSets << std::endl;
    Vorel::Debug::stream(Vorel::Debug::Channel::Vulkan)
        << "[vulkan] Device descriptor limits: maxDescriptorSetSamplers="
        << properties.limits.maxDescriptorSetSamplers
        << ", maxDescriptorSetSampledImages=" << properties.limits.maxDescriptorSetSampledImages
        << ", maxPerStageDescriptorSampledImages="
        << properties.limits.maxPerStageDescriptorSampledImages << std::endl;

    set_ = Texture::allocateSet(device_, pool_, layout);
    if (!set_)
        throw std::runtime_error("Failed to allocate default texture descriptor set");
    Vorel::Debug::stream(Vorel::Debug::Channel::Vulkan)
        << "[vulkan] Descriptor pool usage: allocatedSets=1, estimatedRemainingSets="
        << descriptorSets - 1 << std::endl;

    createImage(physicalDevice);
    fillWhite(queue, frames);

    // The sampler and view must exist by now, as the set refers to both.
    Texture::writeSet(device_, set_, sampler_, view_);
}

void DefaultTexture::createImage(VkPhysicalDevice physicalDevice) {
    // The clear needs the transfer usage, the shaders that read the image the sampled one.
    const VkImageCreateInfo info = Vorel::DeviceMemory::image2D(
        whiteFormat, 1, 1, VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
    if (const char* failure = Vorel::DeviceMemory::createImageWithView(
            device_, physicalDevice, info, VK_IMAGE_ASPECT_COLOR_BIT,
            {"Failed to create default texture image", "Failed to find suitable memory type!",
             "Failed to allocate default texture memory",
             "Failed to bind default texture image memory",
             "Failed to create default texture image view"},
            image_, memory_, view_))
        throw std::runtime_error(failure);
    // The filter makes no difference to the colour: there is only one white texel.
    const VkSamplerCreateInfo sampler = Vorel::clampedSamplerInfo(VK_FILTER_NEAREST);
    if (vkCreateSampler(device_, &sampler, nullptr, &sampler_) != VK_SUCCESS) {
        sampler_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create default texture sampler");
    }
}

void DefaultTexture::fillWhite(VkQueue queue, Vorel::VulkanFrameBackend& frames) {
    OneShotCommands commands(frames, device_, queue, whiteUploadMessages);
    recordClearToShaderRead(commands.buffer(), image_, {{1.0f, 1.0f, 1.0f, 1.0f}});
    try {
        commands.submitAndWait();
    } catch (const UploadFailure& failure) {
        // The GPU may still write the image: it goes when the submission completes.
        if (failure.serial) {
            // The callback holds copies of the handles, and the members are nulled below, so the
            // destroy() that follows the failure does not free the image a second time or too
            // early. The view and sampler take no part in the clear and stay with the members.
            frames.retire(failure.serial, [device = device_, image = image_, memory = memory_] {
                vkDestroyImage(device, image, nullptr);
                vkFreeMemory(device, memory, nullptr);
            });
            image_ = VK_NULL_HANDLE;
            memory_ = VK_NULL_HANDLE;
        }
        throw;
    }
}

// The GPU must have finished with the texture, as Vulkan forbids destroying objects that pending
// commands use. The handles are nulled along the way, so a second call finds nothing to release,
// and destroy() may follow.
void DefaultTexture::destroyTexture() {
    wrapper_.reset();
    if (!device_)
        return;
    if (set_ && pool_)
        vkFreeDescriptorSets(device_, pool_, 1, &set_);
    set_ = VK_NULL_HANDLE;
    if (sampler_)
        vkDestroySampler(device_, sampler_, nullptr);
    if (view_)
        vkDestroyImageView(device_, view_, nullptr);
    // This takes the image and memory by reference and nulls them itself, which is why only the
    // sampler and view are reset below.
    Vorel::DeviceMemory::destroyImage(device_, image_, memory_);
    sampler_ = VK_NULL_HANDLE;
    view_ = VK_NULL_HANDLE;
}

void DefaultTexture::destroy() {
    // The texture goes first because its set is returned to the pool destroyed next; device_ is
    // cleared last, as both steps need it.
    destroyTexture();
    if (device_ && pool_)
        vkDestroyDescriptorPool(device_, pool_, nullptr);
    pool_ = VK_NULL_HANDLE;
    device_ = VK_NULL_HANDLE;
}

} // namespace vk
