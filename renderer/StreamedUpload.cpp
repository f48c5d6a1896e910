/*
 * Spreads the filling of one texture over many calls to advance, each recording and submitting one
 * batch of commands. The batch copies rows of level 0 from the caller's pixels through a mapped
 * staging buffer, then blits each further mip level from the one above. A level and a count of
 * units done within it carry the position between calls, and the serial of the last submission
 * decides when the next may go. The owner calls advance until finished answers true, and only then
 * takes the texture.
 */
#include "renderer/StreamedUpload.h"

#include "renderer/DeviceMemory.h"
#include "renderer/MipLevelBarrier.h"
#include "renderer/OneShotCommands.h"
#include "renderer/Texture.h"
#include "renderer/UploadPixels.h"
#include "renderer/VulkanFrameBackend.h"

#include <algorithm>
#include <stdexcept>

namespace vk {

namespace {

// A side of the next level, as the blits of a mip chain halve it.
std::int32_t halved(std::int32_t side) {
    // Rounds down but stops at 1, as Vulkan sizes mip levels: 5 becomes 2, and 1 stays 1.
    return side > 1 ? side / 2 : 1;
}

std::int32_t sideAt(std::int32_t side, std::uint32_t level) {
    // Halving step by step, 1080 at level 3 is 540, 270, then 135.
    for (std::uint32_t i = 0; i < level; ++i)
        side = halved(side);
    return side;
}

// How many units of `unitBytes`, at most `left`, the budget takes: at least
// one for the step's first piece of work, whatever its size.
std::int32_t unitsWithin(std::uint64_t budget, std::uint64_t unitBytes, std::int32_t left,
                         bool first) {
    // With 16384-byte rows a budget of 4194304 takes 256 rows, or fewer if fewer are left. Capping
    // by `left` before the cast keeps the result within 32 bits.
    const std::uint64_t units = std::min<std::uint64_t>(budget / unitBytes,
                                                        static_cast<std::uint64_t>(left));
    // Without the forced single unit, a row larger than a whole step's budget would be refused in
    // every step and the upload would stop there.
    return static_cast<std::int32_t>(units == 0 && first ? 1 : units);
}

} // namespace

// The backend and device are read from `texture` before it is moved from; this relies on frames_
// and device_ being declared ahead of texture_.
StreamedUpload::StreamedUpload(std::unique_ptr<Texture> texture,
                               std::shared_ptr<const std::uint8_t> pixels,
                               vkr::TextureSemantic semantic)
    : frames_(*texture->frameBackend)
    , device_(texture->device)
    , texture_(std::move(texture))
    , pixels_(std::move(pixels))
    , semantic_(semantic) {}

StreamedUpload::~StreamedUpload() {
    releaseStaging();
}

void StreamedUpload::advance(VkPhysicalDevice physicalDevice, VkQueue queue,
                             std::uint64_t completed) {
    // The staging buffer is rewritten from its start in each step, so the GPU must be done reading
    // the previous rows. lastSerial_ starts at 0, which lets the first call through.
    if (allRecorded_ || completed < lastSerial_)
        return;
    Texture& texture = *texture_;
    OneShotCommands commands(*texture.frameBackend, texture.device, queue);
    // Only the very first step sees both counters at zero; it moves all levels to the transfer
    // destination layout together.
    if (level_ == 0 && filled_ == 0)
        recordMipLevelBarrier(commands.buffer(), texture.image, 0, texture.mipLevels,
                              undefinedToTransfer);
    std::uint64_t budget = stepBytes;
    for (bool first = true; !allRecorded_; first = false) {
        const std::uint64_t taken = level_ == 0 ? copyRows(commands, physicalDevice, budget, first)
                                                : blitBand(commands, budget, first);
        if (taken == 0)
            break;
        // The first piece may take more than the budget, and an unsigned subtraction would then
        // wrap to a huge remainder.
        budget -= std::min(budget, taken);
    }
    lastSerial_ = commands.submitWithoutWaiting();
    // Level 0 is complete, so neither its staging buffer nor the source pixels are needed again.
    // This follows the submission because releaseStaging retires the buffer under the new
    // lastSerial_.
    if (level_ > 0) {
        releaseStaging();
        pixels_.reset();
    }
}

bool StreamedUpload::finished(std::uint64_t completed) const {
    return allRecorded_ && completed >= lastSerial_;
}

std::unique_ptr<Texture> StreamedUpload::take() {
    // Leaves texture_ null, so a second take, or an advance with steps still to record, must not
    // follow.
    texture_->holdsContent = true;
    return std::move(texture_);
}

std::uint64_t StreamedUpload::copyRows(OneShotCommands& commands, VkPhysicalDevice physicalDevice,
                                       std::uint64_t budget, bool first) {
    Texture& texture = *texture_;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(texture.width) * 4;
    // One call takes all the rows the budget allows, so a second call in the same step finds
    // either too little budget or level 0 finished. That is why the rows can always be written at
    // the start of the staging buffer.
    const std::int32_t rows = unitsWithin(budget, rowBytes, texture.height - filled_, first);
    if (rows == 0)
        return 0;
    const std::uint64_t bytes = rowBytes * static_cast<std::uint64_t>(rows);
    const std::uint8_t* from = pixels_.get() + rowBytes * static_cast<std::uint64_t>(filled_);
    if (!staging_)
        createStaging(physicalDevice);
    prepareUploadPixels(from, bytes / 4, semantic_, mapped_);
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    // The buffer offset and row length stay zero, meaning tightly packed rows from the start of
    // the buffer; only the place in the image moves with filled_.
    region.imageOffset = {0, filled_, 0};
    region.imageExtent = {static_cast<std::uint32_t>(texture.width),
                          static_cast<std::uint32_t>(rows), 1};
    vkCmdCopyBufferToImage(commands.buffer(), staging_, texture.image,
                           VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    filled_ += rows;
    if (filled_ == texture.height)
        nextLevel(commands.buffer());
    return bytes;
}

void StreamedUpload::createStaging(VkPhysicalDevice physicalDevice) {
    const Texture& texture = *texture_;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(texture.width) * 4;
    // Matches the most rows copyRows can ask for: a width of 2048 gives 8192-byte rows and so 512
    // of them, or the image's height if that is less. The lower bound of 1 covers a row larger
    // than a step.
    const std::uint64_t rows = std::clamp<std::uint64_t>(stepBytes / rowBytes, 1,
                                                         static_cast<std::uint64_t>(texture.height));
    if (const char* failure = Vorel::DeviceMemory::createBuffer(
            device_, physicalDevice, rows * rowBytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
            Vorel::DeviceMemory::stagingFailures, staging_, stagingMemory_))
        throw std::runtime_error(failure);
    void* mapped = nullptr;
    if (vkMapMemory(device_, stagingMemory_, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
        // Destroyed at once rather than retired, as no command has used the buffer yet.
        Vorel::DeviceMemory::destroyBuffer(device_, staging_, stagingMemory_);
        throw std::runtime_error("Failed to map staging memory");
    }
    mapped_ = static_cast<std::uint8_t*>(mapped);
}

// The handles are captured by value, so the fields can be cleared while the buffer lives on until
// lastSerial_ completes. Clearing them makes a repeated call, such as the destructor's, do
// nothing.
void StreamedUpload::releaseStaging() {
    if (!staging_)
        return;
    // Unmapped with its memory.
    frames_.retire(lastSerial_, [device = device_, buffer = staging_, memory = stagingMemory_]() mutable {
        Vorel::DeviceMemory::destroyBuffer(device, buffer, memory);
    });
    staging_ = VK_NULL_HANDLE;
    stagingMemory_ = VK_NULL_HANDLE;
    mapped_ = nullptr;
}

std::uint64_t StreamedUpload::blitBand(OneShotCommands& commands, std::uint64_t budget,
                                       bool first) {
    Texture& texture = *texture_;
    // Needs level_ to be at least 1, with the level above already complete and turned into a
    // transfer source by nextLevel.
    const std::int32_t sourceWidth = sideAt(texture.width, level_ - 1);
    const std::int32_t sourceHeight = sideAt(texture.height, level_ - 1);
    VkImageBlit blit{};
    blit.srcSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level_ - 1, 0, 1};
    blit.srcOffsets[1] = {sourceWidth, sourceHeight, 1};
    blit.dstSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, level_, 0, 1};
    blit.dstOffsets[1] = {halved(sourceWidth), halved(sourceHeight), 1};
    std::int32_t total = 1;
    std::int32_t units = 1;
    // Starts as one unit covering the whole source level at 4 bytes a texel, which stands when
    // both sides are odd. A 5 by 3 source shrinks to 2 by 1, a ratio of 2.5 across, so bands would
    // not begin on whole texels.
    std::uint64_t unitBytes =
        static_cast<std::uint64_t>(sourceWidth) * static_cast<std::uint64_t>(sourceHeight) * 4;
    const bool rows = sourceHeight % 2 == 0;
    if (rows || sourceWidth % 2 == 0) {
        // Bands of whole rows (or columns), each from two of the level
        // above: every sample falls where the whole level's blit puts it.
        std::int32_t VkOffset3D::*along = rows ? &VkOffset3D::y : &VkOffset3D::x;
        total = blit.dstOffsets[1].*along;
        // Two source lines of 4-byte texels feed each destination line, hence 8 bytes per texel of
        // line length.
        unitBytes = static_cast<std::uint64_t>(rows ? sourceWidth : sourceHeight) * 8;
        units = unitsWithin(budget, unitBytes, total - filled_, first);
        // For an 8 by 6 source with one row done and two more fitting, source rows 2 to 6 go to
        // destination rows 1 to 3, end excluded.
        blit.srcOffsets[0].*along = 2 * filled_;
        blit.srcOffsets[1].*along = 2 * (filled_ + units);
        blit.dstOffsets[0].*along = filled_;
        blit.dstOffsets[1].*along = filled_ + units;
    } else if (!first && unitBytes > budget) {
        // An unsplittable level that exceeds what is left waits for the next step, where it comes
        // first and goes whatever its size.
        units = 0;
    }
    if (units == 0)
        return 0;
    // Source and destination are the same image, which works because they are different mip
    // levels, each in its own layout.
    vkCmdBlitImage(commands.buffer(), texture.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                   texture.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &blit, VK_FILTER_LINEAR);
    filled_ += units;
    if (filled_ == total)
        nextLevel(commands.buffer());
    return unitBytes * static_cast<std::uint64_t>(units);
}

void StreamedUpload::nextLevel(VkCommandBuffer commands) {
    const Texture& texture = *texture_;
    ++level_;
    filled_ = 0;
    // The level just filled becomes the source of the next one's blits.
    if (level_ < texture.mipLevels) {
        recordMipLevelBarrier(commands, texture.image, level_ - 1, 1, transferToSource);
        return;
    }
    // Every level shader-readable; those a blit read are transfer sources.
    if (texture.mipLevels > 1)
        recordMipLevelBarrier(commands, texture.image, 0, texture.mipLevels - 1, sourceToShader);
    // The last level was not read by a blit, so it is still a transfer destination and needs its
    // own transition. With 4 levels, 0 to 2 leave the source layout and 3 leaves the destination
    // layout. With a single level the range above would be empty, which Vulkan does not allow.
    recordMipLevelBarrier(commands, texture.image, texture.mipLevels - 1, 1, transferToShader);
    allRecorded_ = true;
}

} // namespace vk
