#include "effects/ParticleAtlas.h"

#include "effects/ParticleAtlasTexels.h"
#include "effects/ParticleBuffer.h"
#include "renderer/DeviceMemory.h"
#include "renderer/OneShotCommands.h"
#include "renderer/ShaderAssets.h"
#include "renderer/VkStructure.h"

#include <stb_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace Vorel {

namespace {

constexpr std::uint32_t atlasSize = ParticleAtlasPacker::atlasSize;
constexpr std::uint32_t layerCount = ParticleAtlasPacker::layerCount;
constexpr VkPipelineStageFlags sampledStage = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;

VkImageMemoryBarrier layerBarrier(VkImage image, std::uint32_t firstLayer,
                                  std::uint32_t layers, VkAccessFlags from, VkAccessFlags to,
                                  VkImageLayout oldLayout, VkImageLayout newLayout) {
    auto barrier = vkStructure<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = from;
    barrier.dstAccessMask = to;
    barrier.oldLayout = oldLayout;
    barrier.newLayout = newLayout;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, firstLayer, layers};
    return barrier;
}

void recordBarrier(VkCommandBuffer commands, VkPipelineStageFlags from, VkPipelineStageFlags to,
                   const VkImageMemoryBarrier& barrier) {
    vkCmdPipelineBarrier(commands, from, to, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

struct DecodedImage {
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels{nullptr, &stbi_image_free};
    int width = 0;
    int height = 0;
};

// The size comes from the header, so that an image too large for the atlas
// is refused before it is decoded.
bool decodeFitting(const std::vector<std::uint8_t>& bytes, DecodedImage& image) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return false;
    const int length = static_cast<int>(bytes.size());
    int channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &image.width, &image.height, &channels))
        return false;
    const auto fits = [](int size) {
        return size >= 1 && size <= static_cast<int>(ParticleAtlasPacker::largestImage);
    };
    if (!fits(image.width) || !fits(image.height))
        return false;
    int width = 0;
    int height = 0;
    image.pixels.reset(stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4));
    return image.pixels && width == image.width && height == image.height;
}

} // namespace

bool ParticleAtlas::create(const Gpu& gpu) {
    gpu_ = gpu;
    if (!createImage() || !createSampler() || !moveToShaderRead())
        return false;
    const std::uint8_t white[4] = {255, 255, 255, 255};
    return uploadPixels({0, 0, 0, 1, 1}, white);
}

bool ParticleAtlas::createImage() {
    auto info = DeviceMemory::image2D(format, atlasSize, atlasSize,
                                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
    info.arrayLayers = layerCount;
    constexpr DeviceMemory::ImageFailures failures{"image", "memory type", "allocation",
                                                   "binding", "view"};
    if (DeviceMemory::createImage(gpu_.device, gpu_.physicalDevice, info, failures, image_,
                                  memory_))
        return false;
    auto view = vkStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = image_;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    view.format = format;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, layerCount};
    if (vkCreateImageView(gpu_.device, &view, nullptr, &view_) != VK_SUCCESS) {
        view_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

bool ParticleAtlas::createSampler() {
    auto info = vkStructure<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    info.magFilter = VK_FILTER_LINEAR;
    info.minFilter = VK_FILTER_LINEAR;
    info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeV = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    if (vkCreateSampler(gpu_.device, &info, nullptr, &sampler_) != VK_SUCCESS) {
        sampler_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

bool ParticleAtlas::moveToShaderRead() {
    try {
        vk::OneShotCommands commands(*gpu_.frames, gpu_.device, gpu_.queue);
        recordBarrier(commands.buffer(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, sampledStage,
                      layerBarrier(image_, 0, layerCount, 0, VK_ACCESS_SHADER_READ_BIT,
                                   VK_IMAGE_LAYOUT_UNDEFINED,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL));
        commands.submitAndWait();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void ParticleAtlas::destroy() {
    const VkDevice device = gpu_.device;
    if (device) {
        if (sampler_)
            vkDestroySampler(device, sampler_, nullptr);
        if (view_)
            vkDestroyImageView(device, view_, nullptr);
        DeviceMemory::destroyImage(device, image_, memory_);
    }
    sampler_ = VK_NULL_HANDLE;
    view_ = VK_NULL_HANDLE;
    packer_ = {};
    regions_.clear();
    failed_.clear();
}

ParticleAtlas::Registration ParticleAtlas::registerTexture(const Assets* assets,
                                                           const std::string& path,
                                                           ParticleAtlasRegion& region) {
    if (const auto placed = regions_.find(path); placed != regions_.end()) {
        region = placed->second;
        return Registration::Placed;
    }
    if (failed_.contains(path))
        return Registration::FailedBefore;
    if (!placeImage(assets, path, region)) {
        failed_.insert(path);
        return Registration::Failed;
    }
    regions_.emplace(path, region);
    return Registration::Placed;
}

bool ParticleAtlas::placeImage(const Assets* assets, const std::string& path,
                               ParticleAtlasRegion& region) {
    std::vector<std::uint8_t> bytes;
    DecodedImage image;
    if (!ShaderAssets::read(assets, path, bytes) || !decodeFitting(bytes, image))
        return false;
    const auto width = static_cast<std::uint32_t>(image.width);
    const auto height = static_cast<std::uint32_t>(image.height);
    const ParticleAtlasPacker before = packer_;
    const auto placed = packer_.place(width, height);
    if (!placed ||
        !uploadPixels(*placed, prepareAtlasTexels(image.pixels.get(), width, height).data())) {
        packer_ = before;
        return false;
    }
    region = *placed;
    return true;
}

bool ParticleAtlas::uploadPixels(const ParticleAtlasRegion& region, const std::uint8_t* rgba) {
    const VkDevice device = gpu_.device;
    const VkDeviceSize bytes = VkDeviceSize{region.width} * region.height * 4;
    // Released once the GPU is done with it, also when the wait gives up.
    const std::shared_ptr<ParticleBuffer> staging(new ParticleBuffer, [device](ParticleBuffer* b) {
        b->destroy(device);
        delete b;
    });
    if (!staging->create(device, gpu_.physicalDevice, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT))
        return false;
    std::memcpy(staging->mapped, rgba, bytes);
    try {
        vk::OneShotCommands commands(*gpu_.frames, device, gpu_.queue);
        commands.keep([staging] {});
        const VkCommandBuffer buffer = commands.buffer();
        recordBarrier(buffer, sampledStage, VK_PIPELINE_STAGE_TRANSFER_BIT,
                      layerBarrier(image_, region.layer, 1, VK_ACCESS_SHADER_READ_BIT,
                                   VK_ACCESS_TRANSFER_WRITE_BIT,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL));
        VkBufferImageCopy copy{};
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, region.layer, 1};
        copy.imageOffset = {static_cast<std::int32_t>(region.x),
                            static_cast<std::int32_t>(region.y), 0};
        copy.imageExtent = {region.width, region.height, 1};
        vkCmdCopyBufferToImage(buffer, staging->buffer, image_,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        recordBarrier(buffer, VK_PIPELINE_STAGE_TRANSFER_BIT, sampledStage,
                      layerBarrier(image_, region.layer, 1, VK_ACCESS_TRANSFER_WRITE_BIT,
                                   VK_ACCESS_SHADER_READ_BIT,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL));
        commands.submitAndWait();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace Vorel
