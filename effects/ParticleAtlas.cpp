/*
 * Creates the atlas image with its sampler and fills it texture by texture. registerTexture
 * answers known paths from two tables and sends a new one through placeImage, which reads,
 * decodes, packs and uploads it. The first fill in create and the later uploads share
 * copyToLayers, which stages the texels, moves layers to the transfer layout, copies, and moves
 * them to the shader-read layout. uploadPixels relies on that final layout as its starting point,
 * so create must have succeeded first. destroy releases what create made, even after a partial
 * failure.
 */
#include "effects/ParticleAtlas.h"

#include "effects/ParticleAtlasImage.h"
#include "effects/ParticleAtlasTexels.h"
#include "effects/ParticleBuffer.h"
#include "renderer/DeviceMemory.h"
#include "renderer/ImageBarrier.h"
#include "renderer/OneShotCommands.h"
#include "renderer/SamplerInfo.h"
#include "renderer/ShaderAssets.h"
#include "renderer/VkStructure.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Vorel {

namespace {

constexpr std::uint32_t atlasSize = ParticleAtlasPacker::atlasSize;
constexpr std::uint32_t layerCount = ParticleAtlasPacker::layerCount;
// Serves both as the stage an upload waits for and as the stage that waits for an upload, so
// sampling the atlas in another shader stage means widening it.
constexpr VkPipelineStageFlags sampledStage = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;

void recordBarrier(VkCommandBuffer commands, VkPipelineStageFlags from, VkPipelineStageFlags to,
                   const VkImageMemoryBarrier& barrier) {
    vkCmdPipelineBarrier(commands, from, to, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

} // namespace

bool ParticleAtlas::create(const Gpu& gpu) {
    gpu_ = gpu;
    if (!createImage() || !createSampler())
        return false;
    // One submission moves every layer to the shader-read layout and fills
    // the white texel on the way.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    // The undefined old layout lets Vulkan discard what the layers held, which suits a new image;
    // only 4 bytes are copied.
    return copyToLayers({0, 0, 0, 1, 1}, white, VK_IMAGE_LAYOUT_UNDEFINED, 0, layerCount);
}

bool ParticleAtlas::createImage() {
    auto info = DeviceMemory::image2D(format, atlasSize, atlasSize,
                                      VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT);
    info.arrayLayers = layerCount;
    constexpr DeviceMemory::ImageFailures failures{"image", "memory type", "allocation", "binding",
                                                   "view"};
    // A non-null result means failure; its text is not used here.
    if (DeviceMemory::createImage(gpu_.device, gpu_.physicalDevice, info, failures, image_,
                                  memory_))
        return false;
    auto view = vkStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = image_;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D_ARRAY;
    view.format = format;
    view.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, layerCount};
    if (vkCreateImageView(gpu_.device, &view, nullptr, &view_) != VK_SUCCESS) {
        // Nulled so that destroy skips it.
        view_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
}

bool ParticleAtlas::createSampler() {
    const VkSamplerCreateInfo info = clampedSamplerInfo(VK_FILTER_LINEAR);
    if (vkCreateSampler(gpu_.device, &info, nullptr, &sampler_) != VK_SUCCESS) {
        sampler_ = VK_NULL_HANDLE;
        return false;
    }
    return true;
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
    // The packer and both tables describe the destroyed image; if kept, they would answer regions
    // that a new image doesn't hold.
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
    // `region` is written only on success, so the caller's value survives a failure.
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
    if (!ShaderAssets::read(assets, path, bytes))
        return false;
    const auto image = ParticleAtlasImage::decode(bytes);
    if (image.outcome() != ParticleAtlasImage::Outcome::Decoded)
        return false;
    // place undoes its own failures, but an upload can fail after it succeeded; restoring this
    // copy then gives the space back.
    const ParticleAtlasPacker before = packer_;
    const auto placed = packer_.place(image.width(), image.height());
    // The region includes the border, so the prepared texels must cover it: a 64 x 64 image needs
    // 66 x 66 texels, 17424 bytes. The temporary behind data() lives until the upload returns.
    if (!placed ||
        !uploadPixels(*placed,
                      prepareAtlasTexels(image.pixels(), image.width(), image.height()).data())) {
        packer_ = before;
        return false;
    }
    region = *placed;
    return true;
}

bool ParticleAtlas::uploadPixels(const ParticleAtlasRegion& region, const std::uint8_t* rgba) {
    // Only the region's own layer changes layout; the other layers are left as they are.
    return copyToLayers(region, rgba, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, region.layer, 1);
}

bool ParticleAtlas::copyToLayers(const ParticleAtlasRegion& region, const std::uint8_t* rgba,
                                 VkImageLayout oldLayout, std::uint32_t firstLayer,
                                 std::uint32_t layers) {
    const VkDevice device = gpu_.device;
    const VkDeviceSize bytes = VkDeviceSize{region.width} * region.height * 4;
    // Released once the GPU is done with it, also when the wait gives up.
    const std::shared_ptr<ParticleBuffer> staging(new ParticleBuffer, [device](ParticleBuffer* b) {
        b->destroy(device);
        delete b;
    });
    if (!staging->create(device, gpu_.physicalDevice, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                         VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT |
                             VK_MEMORY_PROPERTY_HOST_COHERENT_BIT))
        return false;
    // Coherent memory needs no explicit flush before the GPU reads it.
    std::memcpy(staging->mapped, rgba, bytes);
    // Earlier work may still be sampling a filled layer, so the barrier waits for fragment reads;
    // from the undefined layout there is nothing to wait for.
    const bool sampledBefore = oldLayout == VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    const VkPipelineStageFlags readStage =
        sampledBefore ? sampledStage : VkPipelineStageFlags{VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT};
    const VkAccessFlags read = sampledBefore ? VkAccessFlags{VK_ACCESS_SHADER_READ_BIT} : 0;
    // A std::runtime_error from recording or submitting becomes a false result; other exception
    // types pass through to the caller.
    try {
        vk::OneShotCommands commands(*gpu_.frames, device, gpu_.queue);
        // The empty lambda matters for its capture, which holds a reference to the staging buffer
        // for as long as the lambda is kept.
        commands.keep([staging] {});
        const VkCommandBuffer buffer = commands.buffer();
        recordBarrier(buffer, readStage, VK_PIPELINE_STAGE_TRANSFER_BIT,
                      colourLayersBarrier(image_, firstLayer, layers, read, VK_ACCESS_TRANSFER_WRITE_BIT,
                                   oldLayout, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL));
        VkBufferImageCopy copy{};
        // The copy touches region.layer alone, which must lie within the layers the barriers
        // cover. The buffer row length stays 0, meaning tightly packed rows.
        copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, region.layer, 1};
        copy.imageOffset = {static_cast<std::int32_t>(region.x),
                            static_cast<std::int32_t>(region.y), 0};
        copy.imageExtent = {region.width, region.height, 1};
        vkCmdCopyBufferToImage(buffer, staging->buffer, image_,
                               VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &copy);
        recordBarrier(buffer, VK_PIPELINE_STAGE_TRANSFER_BIT, sampledStage,
                      colourLayersBarrier(image_, firstLayer, layers, VK_ACCESS_TRANSFER_WRITE_BIT,
                                   VK_ACCESS_SHADER_READ_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                                   VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL));
        commands.submitAndWait();
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace Vorel
