#include "renderer/DefaultTexture.h"

#include "app/Debug.h"
#include "renderer/DeviceMemory.h"
#include "renderer/ImageClear.h"
#include "renderer/OneShotCommands.h"
#include "renderer/Texture.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanFrameBackend.h"

#include <iostream>
#include <stdexcept>

namespace vk {

namespace {
constexpr VkFormat whiteFormat = VK_FORMAT_R8G8B8A8_UNORM;
}

DefaultTexture::DefaultTexture() = default;

DefaultTexture::~DefaultTexture() {
    destroy();
}

bool DefaultTexture::create(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                            Vorel::VulkanFrameBackend& frames, VkDescriptorSetLayout layout,
                            const char* context) {
    destroy();
    device_ = device;
    try {
        build(physicalDevice, queue, frames, layout);
    } catch (const std::exception& error) {
        std::cerr << context << ": " << error.what() << '\n';
        destroy();
        return false;
    }
    wrapper_ = std::make_unique<Texture>(set_, 1, 1);
    return true;
}

void DefaultTexture::build(VkPhysicalDevice physicalDevice, VkQueue queue,
                           Vorel::VulkanFrameBackend& frames, VkDescriptorSetLayout layout) {
    VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, descriptorSets};
    auto poolInfo =
        Vorel::vkStructure<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = descriptorSets;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &size;
    if (vkCreateDescriptorPool(device_, &poolInfo, nullptr, &pool_) != VK_SUCCESS) {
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

    auto allocation =
        Vorel::vkStructure<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    allocation.descriptorPool = pool_;
    allocation.descriptorSetCount = 1;
    allocation.pSetLayouts = &layout;
    if (vkAllocateDescriptorSets(device_, &allocation, &set_) != VK_SUCCESS) {
        set_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to allocate default texture descriptor set");
    }
    Vorel::Debug::stream(Vorel::Debug::Channel::Vulkan)
        << "[vulkan] Descriptor pool usage: allocatedSets=1, estimatedRemainingSets="
        << descriptorSets - 1 << std::endl;

    createImage(physicalDevice);
    fillWhite(queue, frames);

    VkDescriptorImageInfo image{sampler_, view_, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    auto write = Vorel::vkStructure<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = set_;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &image;
    vkUpdateDescriptorSets(device_, 1, &write, 0, nullptr);
}

void DefaultTexture::createImage(VkPhysicalDevice physicalDevice) {
    auto info = Vorel::vkStructure<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = whiteFormat;
    info.extent = {1, 1, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateImage(device_, &info, nullptr, &image_) != VK_SUCCESS) {
        image_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create default texture image");
    }
    VkMemoryRequirements requirements{};
    vkGetImageMemoryRequirements(device_, image_, &requirements);
    const auto type = Vorel::DeviceMemory::findType(physicalDevice, requirements.memoryTypeBits,
                                                    VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (!type)
        throw std::runtime_error("Failed to find suitable memory type!");
    auto allocation = Vorel::vkStructure<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocation.allocationSize = requirements.size;
    allocation.memoryTypeIndex = *type;
    if (vkAllocateMemory(device_, &allocation, nullptr, &memory_) != VK_SUCCESS) {
        memory_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to allocate default texture memory");
    }
    if (vkBindImageMemory(device_, image_, memory_, 0) != VK_SUCCESS)
        throw std::runtime_error("Failed to bind default texture image memory");
    auto view = Vorel::vkStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = image_;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = whiteFormat;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    if (vkCreateImageView(device_, &view, nullptr, &view_) != VK_SUCCESS) {
        view_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create default texture image view");
    }
    auto sampler = Vorel::vkStructure<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    sampler.magFilter = VK_FILTER_NEAREST;
    sampler.minFilter = VK_FILTER_NEAREST;
    sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    sampler.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    sampler.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    if (vkCreateSampler(device_, &sampler, nullptr, &sampler_) != VK_SUCCESS) {
        sampler_ = VK_NULL_HANDLE;
        throw std::runtime_error("Failed to create default texture sampler");
    }
}

void DefaultTexture::fillWhite(VkQueue queue, Vorel::VulkanFrameBackend& frames) {
    OneShotCommands commands(frames, device_, queue);
    recordClearToShaderRead(commands.buffer(), image_, {{1.0f, 1.0f, 1.0f, 1.0f}});
    try {
        commands.submitAndWait();
    } catch (const UploadFailure& failure) {
        // The GPU may still write the image: it goes when the submission completes.
        if (failure.serial) {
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
    if (image_)
        vkDestroyImage(device_, image_, nullptr);
    if (memory_)
        vkFreeMemory(device_, memory_, nullptr);
    sampler_ = VK_NULL_HANDLE;
    view_ = VK_NULL_HANDLE;
    image_ = VK_NULL_HANDLE;
    memory_ = VK_NULL_HANDLE;
}

void DefaultTexture::destroy() {
    destroyTexture();
    if (device_ && pool_)
        vkDestroyDescriptorPool(device_, pool_, nullptr);
    pool_ = VK_NULL_HANDLE;
    device_ = VK_NULL_HANDLE;
}

} // namespace vk
