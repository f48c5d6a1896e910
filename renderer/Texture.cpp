/*
 * Creates, fills, rebuilds and releases one sampled image together with the descriptor set that
 * draws bind. Construction checks the size, picks the level count, creates the image, then the
 * view and sampler, and writes the set last; pixels, if given, are uploaded in between. Uploads
 * are recorded into the current frame's batch when there is one, else into a one-shot submission.
 * A change of size or format builds a second image beside the old one and swaps it in only when
 * complete. Release goes through releaseAfter(), which picks the moment at which the objects may
 * be destroyed.
 */
#include "renderer/Texture.h"

#include "renderer/DeviceMemory.h"
#include "renderer/MipChain.h"
#include "renderer/MipLevelBarrier.h"
#include "renderer/OneShotCommands.h"
#include "renderer/TransferBatch.h"
#include "renderer/SamplerInfo.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanFrameBackend.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace vk {

namespace {

// Copies and blits write the levels as a transfer destination; the blits also read the previous
// level as a transfer source.
constexpr VkImageUsageFlags uploadUsage =
    VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;

// Row length and image height stay zero, which tells Vulkan that the rows in the buffer are
// tightly packed.
VkBufferImageCopy levelCopy(std::uint32_t level, VkDeviceSize offset, int width, int height) {
    VkBufferImageCopy region{};
    region.bufferOffset = offset;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
    region.imageExtent = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 1};
    return region;
}

bool supportsLinearBlit(VkPhysicalDevice physicalDevice, VkFormat format) {
    VkFormatProperties properties{};
    vkGetPhysicalDeviceFormatProperties(physicalDevice, format, &properties);
    constexpr VkFormatFeatureFlags needed = VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT |
                                            VK_FORMAT_FEATURE_BLIT_SRC_BIT |
                                            VK_FORMAT_FEATURE_BLIT_DST_BIT;
    // All three bits are needed: one missing feature rules out the blit chain.
    return (properties.optimalTilingFeatures & needed) == needed;
}

// A format that cannot be blitted linearly gets one level even when mipmaps are asked for, also
// for small images whose levels upload() would make on the host.
std::uint32_t levelsFor(VkPhysicalDevice physicalDevice, VkFormat format, int width, int height,
                        bool mipmaps) {
    return Texture::mipLevelsFor(width, height,
                                 mipmaps && supportsLinearBlit(physicalDevice, format));
}

} // namespace

const Texture::Messages Texture::uploadMessages{
    "Failed to create image", "Failed to allocate image memory", "Failed to create image view",
    "Failed to create sampler"};
const Texture::Messages Texture::targetMessages{
    "Failed to create renderable image", "Failed to allocate renderable image memory",
    "Failed to create renderable image view", "Failed to create renderable sampler"};
const Texture::Messages Texture::rebuildMessages{
    "Failed to create image for reupload", "Failed to allocate image memory for reupload",
    "Failed to create image view for reupload", "Failed to create sampler for reupload"};

Texture::Texture(VkDevice owner, VkPhysicalDevice physicalDevice, VkQueue queue,
                 Vorel::VulkanFrameBackend& frames, VkDescriptorPool pool,
                 VkDescriptorSetLayout layout, const std::uint8_t* pixels, int newWidth,
                 int newHeight, bool mipmaps, vkr::TextureSemantic semantic)
    : device(owner)
    , descriptorPool(pool)
    , width(newWidth)
    , height(newHeight)
    , format(formatFor(semantic))
    , frameBackend(&frames) {
    // The destructor does not run when a constructor throws, so the handlers below release what
    // was made so far.
    try {
        checkSize(physicalDevice, width, height);
        mipLevels = levelsFor(physicalDevice, format, width, height, mipmaps);
        Image parts = createImage(physicalDevice, uploadUsage, uploadMessages);
        // Adopted before the upload so that a throw from there on finds the image and memory in
        // the members. View and sampler are still null here.
        adopt(parts);
        upload(physicalDevice, queue, parts, pixels, true);
        finishImage(parts, uploadMessages);
        // The second adoption picks up the view and sampler that finishImage() added to `parts`.
        adopt(parts);
        allocateDescriptorSet(layout);
        writeDescriptorSet();
    } catch (const UploadFailure& failure) {
        // The failed upload names a submission that may still use the image, so destruction waits
        // for its serial.
        releaseAfter(failure.serial);
        throw;
    } catch (...) {
        releaseAfter(0);
        throw;
    }
}

Texture::Texture(VkDevice owner, VkPhysicalDevice physicalDevice, Vorel::VulkanFrameBackend& frames,
                 VkDescriptorPool pool, VkDescriptorSetLayout layout, int newWidth, int newHeight,
                 bool mipmaps, vkr::TextureSemantic semantic)
    : device(owner)
    , descriptorPool(pool)
    , width(newWidth)
    , height(newHeight)
    , format(formatFor(semantic))
    , holdsContent(false)
    , frameBackend(&frames) {
    try {
        checkSize(physicalDevice, width, height);
        mipLevels = levelsFor(physicalDevice, format, width, height, mipmaps);
        build(physicalDevice, uploadUsage, uploadMessages, layout);
    } catch (...) {
        releaseAfter(0);
        throw;
    }
}

// `frameBackend` stays null for a render target, so upload() refuses it and releaseAfter()
// destroys its objects at once.
Texture::Texture(VkDevice owner, VkPhysicalDevice physicalDevice, VkDescriptorPool pool,
                 VkDescriptorSetLayout layout, int newWidth, int newHeight, bool mipmaps,
                 std::uint32_t extraUsage, VkFormat newFormat)
    : device(owner)
    , descriptorPool(pool)
    , width(newWidth)
    , height(newHeight)
    , format(newFormat)
    , holdsContent(false) {
    try {
        checkSize(physicalDevice, width, height);
        mipLevels = mipLevelsFor(width, height, mipmaps);
        build(physicalDevice, uploadUsage | extraUsage, targetMessages, layout);
    } catch (...) {
        releaseAfter(0);
        throw;
    }
}

// `device` stays null, which makes releaseAfter() return early: the borrowed set is never freed
// here.
Texture::Texture(VkDescriptorSet set, int newWidth, int newHeight)
    : descriptorSet(set)
    , width(newWidth)
    , height(newHeight) {}

Texture::~Texture() {
    releaseAfter(0);
}

void Texture::update_rgba_inplace(VkPhysicalDevice physicalDevice, VkQueue queue,
                                  const std::uint8_t* pixels) {
    if (!device || !image)
        return;
    // The false says that the image is already in the shader-read layout, from which the first
    // barrier starts. The version goes up only if the upload does not throw.
    upload(physicalDevice, queue, owned(), pixels, false);
    ++versionCounter;
}

void Texture::reupload_from_rgba(VkPhysicalDevice physicalDevice, VkQueue queue,
                                 const std::uint8_t* pixels, int newWidth, int newHeight,
                                 bool mipmaps, vkr::TextureSemantic semantic) {
    const VkFormat newFormat = formatFor(semantic);
    // `mipmaps` is not compared: with equal size and format the existing level count stays,
    // whatever the caller asks for.
    if (image && newWidth == width && newHeight == height && newFormat == format) {
        update_rgba_inplace(physicalDevice, queue, pixels);
        return;
    }
    if (!device || !frameBackend)
        return;
    checkSize(physicalDevice, newWidth, newHeight);
    // The descriptor set is rewritten below: nothing may still be reading it.
    const auto idle = Vorel::vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    // The submission carries no commands and exists only to be waited on. A throw here leaves the
    // texture as it was, since the members change only further down.
    if (frameBackend->submitAndWait(device, queue, idle, frameBackend->oneShotTimeoutNs) != VK_SUCCESS)
        throw std::runtime_error("Failed to wait for the GPU before a texture rebuild");

    const Image old = owned();
    // The size, format and level count are set before the new image exists because createImage(),
    // upload() and finishImage() read them from the members. The saved copy lets the handler put
    // them back.
    const auto previous = std::tuple(width, height, format, mipLevels);
    width = newWidth;
    height = newHeight;
    format = newFormat;
    mipLevels = levelsFor(physicalDevice, format, width, height, mipmaps);
    // Declared outside the try block so that the handler can release whatever part of it was made;
    // null handles are skipped by destroy().
    Image fresh;
    try {
        // Transfer source also without mipmaps: read-back copies from it.
        fresh = createImage(physicalDevice, uploadUsage, rebuildMessages);
        upload(physicalDevice, queue, fresh, pixels, true);
        finishImage(fresh, rebuildMessages);
    } catch (const std::exception& error) {
        // The old image stays behind the descriptor set, untouched.
        const auto* failure = dynamic_cast<const UploadFailure*>(&error);
        const std::uint64_t serial = failure ? failure->serial : 0;
        // The lambda takes the device and handles by value, not `this`, because it may run after
        // the texture is gone.
        const VkDevice owner = device;
        releaseAfter([owner, fresh] { destroy(owner, fresh); }, serial);
        std::tie(width, height, format, mipLevels) = previous;
        throw;
    }
    // Past the last step that reports failure by throwing, so the members can switch to the new
    // objects.
    adopt(fresh);
    destroy(device, old);
    // The same set is rewritten rather than replaced, so a caller that kept its handle goes on
    // using it for the new image.
    writeDescriptorSet();
    ++versionCounter;
}

Point Texture::getSize() const {
    return Point(static_cast<float>(width), static_cast<float>(height));
}

// Each semantic except Data gets the sRGB format, whose texels are converted to linear when
// sampled; Data is read as the stored numbers.
VkFormat Texture::formatFor(vkr::TextureSemantic semantic) {
    return semantic == vkr::TextureSemantic::Data ? VK_FORMAT_R8G8B8A8_UNORM
                                                  : VK_FORMAT_R8G8B8A8_SRGB;
}

std::uint32_t Texture::mipLevelsFor(int width, int height, bool mipmaps) {
    if (!mipmaps)
        return 1;
    // The longer side decides: 800x600 gives log2(800) = 9.6, rounded down to 9, plus 1 = 10
    // levels. The inner max keeps the logarithm defined for sizes below 1.
    const double largest = std::max(width, std::max(height, 1));
    return static_cast<std::uint32_t>(std::floor(std::log2(largest))) + 1;
}

void Texture::checkSize(VkPhysicalDevice physicalDevice, int width, int height) {
    // Comes first because the comparison below casts to unsigned, where a negative side would turn
    // into a huge number.
    if (width <= 0 || height <= 0)
        throw std::runtime_error("Texture size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " is not positive");
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    const std::uint32_t limit = properties.limits.maxImageDimension2D;
    if (static_cast<std::uint32_t>(width) > limit || static_cast<std::uint32_t>(height) > limit)
        throw std::runtime_error("Texture size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " exceeds the device limit of " +
                                 std::to_string(limit) + " pixels per side");
}

namespace {

// Returns 0 when no heap is marked device-local, and checkUpload() then refuses any size.
VkDeviceSize largestLocalHeap(VkPhysicalDevice physicalDevice) {
    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(physicalDevice, &memory);
    VkDeviceSize largest = 0;
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(memory.memoryHeapCount, VK_MAX_MEMORY_HEAPS);
         ++i)
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT)
            largest = std::max(largest, memory.memoryHeaps[i].size);
    return largest;
}

// Four bytes a texel, every level of the chain.
std::uint64_t chainBytes(int width, int height, std::uint32_t levels) {
    std::uint64_t bytes = 0;
    std::uint64_t w = static_cast<std::uint64_t>(width);
    std::uint64_t h = static_cast<std::uint64_t>(height);
    // A side stops halving at 1: 4x2 with three levels is 32 + 8 + 4 = 44 bytes. The 64-bit sides
    // keep the products from overflowing an int.
    for (std::uint32_t level = 0; level < levels; ++level) {
        bytes += w * h * 4;
        w = std::max<std::uint64_t>(w / 2, 1);
        h = std::max<std::uint64_t>(h / 2, 1);
    }
    return bytes;
}

// Rounds up, so one byte already reads as 1 MiB.
std::string mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

} // namespace

void Texture::checkUpload(VkPhysicalDevice physicalDevice, int width, int height, bool mipmaps) {
    checkSize(physicalDevice, width, height);
    // The first term is the staging copy of level 0, the second the image with its levels.
    // 1024x1024 with mipmaps needs 4194304 + 5592404 = 9786708 bytes, reported as 10 MiB.
    const std::uint64_t needed = chainBytes(width, height, 1) +
                                 chainBytes(width, height, mipLevelsFor(width, height, mipmaps));
    const VkDeviceSize heap = largestLocalHeap(physicalDevice);
    if (needed > heap / 2)
        throw std::runtime_error("Texture size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " needs " + mebibytes(needed) +
                                 " to upload, more than half of the device's " + mebibytes(heap));
}

// Adopts after each stage, so the calling constructor's handler can release a half-built texture.
// The image is left without content and no layout change is recorded.
void Texture::build(VkPhysicalDevice physicalDevice, VkImageUsageFlags usage,
                    const Messages& messages, VkDescriptorSetLayout layout) {
    Image parts = createImage(physicalDevice, usage, messages);
    adopt(parts);
    finishImage(parts, messages);
    adopt(parts);
    allocateDescriptorSet(layout);
    writeDescriptorSet();
}

// Takes size, format and level count from the members, so they have to be set before the call.
// Vorel::DeviceMemory::createImage answers with a message on failure and null on success.
Texture::Image Texture::createImage(VkPhysicalDevice physicalDevice, VkImageUsageFlags usage,
                                    const Messages& messages) const {
    const VkImageCreateInfo info =
        Vorel::DeviceMemory::image2D(format, static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height), usage, mipLevels);
    Image parts;
    if (const char* failure = Vorel::DeviceMemory::createImage(
            device, physicalDevice, info,
            {messages.image, "No suitable memory type", messages.memory, messages.memory,
             messages.view},
            parts.image, parts.memory))
        throw std::runtime_error(failure);
    return parts;
}

void Texture::finishImage(Image& parts, const Messages& messages) const {
    parts.view =
        Vorel::DeviceMemory::createView(device, parts.image, format, VK_IMAGE_ASPECT_COLOR_BIT,
                                        mipLevels);
    if (!parts.view)
        throw std::runtime_error(messages.view);
    const bool mipmapped = mipLevels > 1;
    auto sampler = Vorel::clampedSamplerInfo(VK_FILTER_LINEAR);
    if (mipmapped)
        sampler.mipmapMode = VK_SAMPLER_MIPMAP_MODE_LINEAR;
    // The last level's index is the highest usable one: 10 levels give 9, a single level gives 0.
    sampler.maxLod = mipmapped ? static_cast<float>(mipLevels - 1) : 0.0f;
    sampler.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    if (vkCreateSampler(device, &sampler, nullptr, &parts.sampler) != VK_SUCCESS) {
        parts.sampler = VK_NULL_HANDLE;
        // The caller has not adopted the view yet, so it is destroyed and nulled here. The image
        // and memory stay in `parts` for the caller to release, and nothing is destroyed twice.
        vkDestroyImageView(device, parts.view, nullptr);
        parts.view = VK_NULL_HANDLE;
        throw std::runtime_error(messages.sampler);
    }
}

// Puts the pixels into a staging buffer and records their copy into `target`, which may be the
// current image or one not adopted yet. Afterwards each level is in the shader-read layout.
void Texture::upload(VkPhysicalDevice physicalDevice, VkQueue queue, const Image& target,
                     const std::uint8_t* pixels, bool fromUndefined) {
    if (!frameBackend)
        throw std::runtime_error("Texture cannot be uploaded: it is a render target");
    // Small images (glyph pages, icons) take every level from the host.
    const bool hostLevels = mipLevels > 1 && static_cast<std::int64_t>(width) * height <= hostMipPixels;
    const std::optional<MipChain> chain =
        hostLevels ? std::optional<MipChain>(std::in_place, pixels, width, height, mipLevels,
                                             format == VK_FORMAT_R8G8B8A8_SRGB)
                   : std::nullopt;
    // `pixels` now points into `chain`, which therefore has to stay alive through the staging copy
    // below.
    if (chain)
        pixels = chain->bytes().data();
    const VkDeviceSize bytes =
        chain ? chain->bytes().size()
              : static_cast<VkDeviceSize>(width) * static_cast<VkDeviceSize>(height) * 4;
    // Into the frame being recorded, when there is one: it carries them.
    TransferBatch* const batch = frameBackend->transferBatch;
    // Built only when no frame batch exists; `commands` then refers to it, so the code below is
    // the same for both cases.
    std::optional<OneShotCommands> own;
    if (!batch)
        own.emplace(*frameBackend, device, queue);
    OneShotCommands& commands = batch ? batch->commands() : *own;
    const VkBuffer staging = commands.stage(physicalDevice, bytes, [&](std::uint8_t* mapped) {
        std::memcpy(mapped, pixels, static_cast<std::size_t>(bytes));
    });

    const VkCommandBuffer buffer = commands.buffer();
    // Every level: level 0 is copied into, the others are regenerated from it.
    recordMipLevelBarrier(buffer, target.image, 0, mipLevels,
                          fromUndefined ? undefinedToTransfer : shaderToTransfer);
    if (chain) {
        // The buffer already holds each level, so one call copies them all and a single barrier
        // makes the whole range readable.
        const std::vector<VkBufferImageCopy> regions = levelCopies(*chain);
        vkCmdCopyBufferToImage(buffer, staging, target.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               static_cast<std::uint32_t>(regions.size()), regions.data());
        recordMipLevelBarrier(buffer, target.image, 0, mipLevels, transferToShader);
    } else {
        // Only level 0 comes from the buffer. recordMipChain() is called for a single level too,
        // because it also records the change to the shader-read layout.
        const VkBufferImageCopy region = levelCopy(0, 0, width, height);
        vkCmdCopyBufferToImage(buffer, staging, target.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                               1, &region);
        recordMipChain(buffer, target.image);
    }
    // Commands in a frame's batch are submitted with that frame; only the one-shot commands are
    // submitted and waited for here.
    if (own)
        own->submitAndWait();
}

std::vector<VkBufferImageCopy> Texture::levelCopies(const MipChain& chain) const {
    std::vector<VkBufferImageCopy> regions;
    // The offsets come from the chain itself, so they match the bytes copied to the start of the
    // staging data.
    for (std::uint32_t level = 0; level < mipLevels; ++level)
        regions.push_back(levelCopy(level, chain.offsetOf(level), chain.widthOf(level),
                                    chain.heightOf(level)));
    return regions;
}

// Expects each level in the transfer-destination layout with level 0 filled. Each pass turns the
// previous level into a source, blits it at half size into the next, and hands it to the shaders,
// as no later pass reads it.
void Texture::recordMipChain(VkCommandBuffer commands, VkImage target) const {
    std::int32_t w = width;
    std::int32_t h = height;
    for (std::uint32_t level = 1; level < mipLevels; ++level) {
        // Halving rounds down and stops at 1, so 5x3 goes to 2x1 and then 1x1. The sizes have to
        // agree with the level sizes Vulkan derives for the image.
        const std::int32_t nextW = w > 1 ? w / 2 : 1;
        const std::int32_t nextH = h > 1 ? h / 2 : 1;
        // Moves one level only: source and destination are the same image, and the level being
        // written has to stay a transfer destination.
        recordMipLevelBarrier(commands, target, level - 1, 1, transferToSource);
        VkImageBlit blit{};
        blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level - 1, 0, 1};
        blit.srcOffsets[1] = {w, h, 1};
        blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level, 0, 1};
        blit.dstOffsets[1] = {nextW, nextH, 1};
        vkCmdBlitImage(commands, target, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
        recordMipLevelBarrier(commands, target, level - 1, 1, sourceToShader);
        w = nextW;
        h = nextH;
    }
    // The last level is never a blit source, so it goes straight from destination to shader-read.
    // With one level the loop is skipped and this barrier handles level 0.
    recordMipLevelBarrier(commands, target, mipLevels - 1, 1, transferToShader);
}

void Texture::allocateDescriptorSet(VkDescriptorSetLayout layout) {
    descriptorSet = allocateSet(device, descriptorPool, layout);
    if (!descriptorSet)
        throw std::runtime_error("Failed to allocate descriptor set");
}

void Texture::writeDescriptorSet() const {
    writeSet(device, descriptorSet, sampler, view);
}

VkDescriptorSet Texture::allocateSet(VkDevice device, VkDescriptorPool pool,
                                     VkDescriptorSetLayout layout) {
    auto info =
        Vorel::vkStructure<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    info.descriptorPool = pool;
    info.descriptorSetCount = 1;
    info.pSetLayouts = &layout;
    VkDescriptorSet set = VK_NULL_HANDLE;
    if (vkAllocateDescriptorSets(device, &info, &set) != VK_SUCCESS)
        return VK_NULL_HANDLE;
    return set;
}

void Texture::writeSet(VkDevice device, VkDescriptorSet set, VkSampler sampler, VkImageView view) {
    // The layout named here is the one upload() leaves the image in. `imageInfo` may be a local
    // because vkUpdateDescriptorSets reads it before returning.
    VkDescriptorImageInfo imageInfo{sampler, view, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    auto write = Vorel::vkStructure<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = set;
    write.descriptorCount = 1;
    write.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    write.pImageInfo = &imageInfo;
    vkUpdateDescriptorSets(device, 1, &write, 0, nullptr);
}

// Overwrites the handles without destroying the former ones: a caller that still needs them takes
// owned() first, as the rebuild does.
void Texture::adopt(const Image& parts) {
    image = parts.image;
    memory = parts.memory;
    view = parts.view;
    sampler = parts.sampler;
}

Texture::Image Texture::owned() const {
    return {image, memory, view, sampler};
}

// Dependents go first: the view before its image, and the image before the memory bound to it.
// Null handles are skipped, so partly built sets can be passed.
void Texture::destroy(VkDevice owner, const Image& parts) {
    if (parts.sampler)
        vkDestroySampler(owner, parts.sampler, nullptr);
    if (parts.view)
        vkDestroyImageView(owner, parts.view, nullptr);
    if (parts.image)
        vkDestroyImage(owner, parts.image, nullptr);
    if (parts.memory)
        vkFreeMemory(owner, parts.memory, nullptr);
}

void Texture::releaseAfter(std::uint64_t serial) {
    if (!device)
        return;
    // Vulkan allows freeing single sets only from a pool created with
    // VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT.
    if (descriptorSet && descriptorPool)
        vkFreeDescriptorSets(device, descriptorPool, 1, &descriptorSet);
    descriptorSet = VK_NULL_HANDLE;
    const Image parts = owned();
    // The handles now live only in `parts`, so a second call finds nothing left to destroy.
    adopt({});
    // The callback runs now, even when the destruction itself is put off.
    if (parts.image && beforeImageRelease)
        beforeImageRelease(parts.image);
    const VkDevice owner = device;
    releaseAfter([owner, parts] { destroy(owner, parts); }, serial);
}

void Texture::releaseAfter(std::function<void()> release, std::uint64_t serial) const {
    // A serial takes precedence over the batch. With serial 0, a texture without a backend, or one
    // released while no batch is open, is destroyed immediately.
    if (serial && frameBackend)
        frameBackend->retire(serial, std::move(release));
    else if (frameBackend && frameBackend->transferBatch)
        // The frame being recorded may carry an upload into it.
        frameBackend->transferBatch->keep(std::move(release));
    else
        release();
}

} // namespace vk
