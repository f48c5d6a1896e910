/*
 * Records the commands that fill one swapchain image with a single colour, from beginning the
 * command buffer to ending it. Two layout barriers enclose the clear, and both go through one
 * helper that adds the parts they share. Only beginning and ending return a result, and a failure
 * there throws; submitting the buffer is left to the caller.
 */
#include "VulkanTestClear.h"

#include "VulkanTestError.h"

namespace TeskTest {
namespace {

// First mip level and first array layer only, which is all a swapchain image with one layer has.
const VkImageSubresourceRange wholeColourImage{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

float channel(uint32_t argb, int shift) {
    return static_cast<float>((argb >> shift) & 0xFF) / 255.0f;
}

// The components go in as red, green, blue, alpha whatever the image's byte order. For example
// 0xFF336699 gives 0x33 / 255 = 0.2, then 0.4, 0.6 and an alpha of 1.0.
VkClearColorValue clearValue(uint32_t argb) {
    VkClearColorValue value{};
    value.float32[0] = channel(argb, 16);
    value.float32[1] = channel(argb, 8);
    value.float32[2] = channel(argb, 0);
    value.float32[3] = channel(argb, 24);
    return value;
}

// The caller sets the stages, accesses and layouts; the copy is completed with the image, its
// range and no change of queue family.
void transition(VkCommandBuffer commands, VkImage image, const VkImageMemoryBarrier2& layouts) {
    VkImageMemoryBarrier2 barrier = layouts;
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = wholeColourImage;
    VkDependencyInfo dependency{};
    dependency.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
    dependency.imageMemoryBarrierCount = 1;
    dependency.pImageMemoryBarriers = &barrier;
    vkCmdPipelineBarrier2(commands, &dependency);
}

} // namespace

void recordClearFrame(VkCommandBuffer commands, VkImage image, uint32_t argb) {
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    requireVkSuccess(vkBeginCommandBuffer(commands, &begin), "vkBeginCommandBuffer");

    // Chained to the acquire semaphore's wait at the transfer stage.
    VkImageMemoryBarrier2 toTransfer{};
    toTransfer.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    toTransfer.srcStageMask = VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT;
    toTransfer.dstStageMask = VK_PIPELINE_STAGE_2_CLEAR_BIT;
    toTransfer.dstAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    // UNDEFINED is valid whatever layout the image was left in, on its first use or a later one.
    // It discards the old contents, which the clear overwrites anyway.
    toTransfer.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    toTransfer.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    transition(commands, image, toTransfer);

    const VkClearColorValue colour = clearValue(argb);
    vkCmdClearColorImage(commands, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1,
                         &wholeColourImage);

    // The present waits on a semaphore signalled after all commands; no
    // later stage needs to wait here.
    VkImageMemoryBarrier2 toPresent{};
    toPresent.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2;
    toPresent.srcStageMask = VK_PIPELINE_STAGE_2_CLEAR_BIT;
    toPresent.srcAccessMask = VK_ACCESS_2_TRANSFER_WRITE_BIT;
    toPresent.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    toPresent.newLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
    transition(commands, image, toPresent);

    requireVkSuccess(vkEndCommandBuffer(commands), "vkEndCommandBuffer");
}

} // namespace TeskTest
