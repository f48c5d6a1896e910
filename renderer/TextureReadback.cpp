/*
 * Copies the top left part of a texture's first mip level into a byte vector, waiting for the GPU.
 * The image is moved to a transfer layout, copied into a host-visible buffer and moved back within
 * one submission, so later draws find it in the layout they expect. The bytes are then mapped,
 * copied out and put into RGBA order.
 */
#include "renderer/TextureReadback.h"

#include "renderer/DeviceMemory.h"
#include "renderer/OneShotCommands.h"
#include "renderer/Texture.h"
#include "renderer/VkStructure.h"

#include <cstring>
#include <utility>

namespace vk {

namespace {

// Describes the way into the transfer layout and swaps each pair for the way back. The image must
// be in the shader read layout when the first barrier runs.
void recordLayoutChange(VkCommandBuffer commands, VkImage image, bool toTransfer) {
    auto barrier = Vorel::vkStructure<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.oldLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    barrier.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    barrier.srcAccessMask = VK_ACCESS_SHADER_READ_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    VkPipelineStageFlags source = VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;
    VkPipelineStageFlags destination = VK_PIPELINE_STAGE_TRANSFER_BIT;
    if (!toTransfer) {
        std::swap(barrier.oldLayout, barrier.newLayout);
        std::swap(barrier.srcAccessMask, barrier.dstAccessMask);
        std::swap(source, destination);
    }
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    // Only level 0 of layer 0 changes layout, which is all the copy reads.
    barrier.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, source, destination, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

} // namespace

bool TextureReadback::read(VkDevice device, VkPhysicalDevice physicalDevice, VkQueue queue,
                           Vorel::VulkanFrameBackend& frames, const Texture& texture, int width,
                           int height, std::vector<std::uint8_t>& out) {
    // Content is required because a target never drawn into has no pixels to return. The size may
    // be smaller than the texture but not larger.
    if (!device || !texture.image || !texture.holdsContent || width <= 0 || height <= 0 ||
        width > texture.width || height > texture.height)
        return false;
    const VkDeviceSize bytes =
        static_cast<VkDeviceSize>(width) * static_cast<VkDeviceSize>(height) * 4;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    // Host-coherent memory lets the mapped bytes be read without invalidating the range first.
    if (!Vorel::DeviceMemory::createBuffer(
            device, physicalDevice, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, buffer,
            memory))
        return false;
    try {
        OneShotCommands commands(frames, device, queue);
        // The commands take over the buffer, so the early returns below do not free it. After a
        // time-out the GPU may still be writing to it.
        commands.keep([device, buffer, memory]() mutable {
            Vorel::DeviceMemory::destroyBuffer(device, buffer, memory);
        });
        recordLayoutChange(commands.buffer(), texture.image, true);
        // Zero row length and image height mean tightly packed rows, and the zero offset starts at
        // the top left. For a width of 100, pixel (x, y) begins at byte (y * 100 + x) * 4.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {static_cast<std::uint32_t>(width),
                              static_cast<std::uint32_t>(height), 1};
        vkCmdCopyImageToBuffer(commands.buffer(), texture.image,
                               VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer, 1, &region);
        recordLayoutChange(commands.buffer(), texture.image, false);
        commands.submitAndWait();
        void* mapped = nullptr;
        if (vkMapMemory(device, memory, 0, bytes, 0, &mapped) != VK_SUCCESS)
            return false;
        // out is first touched here, so any earlier failure leaves the caller's vector as it was.
        out.resize(static_cast<std::size_t>(bytes));
        std::memcpy(out.data(), mapped, out.size());
        vkUnmapMemory(device, memory);
    } catch (const std::exception&) {
        return false;
    }
    if (texture.format == VK_FORMAT_B8G8R8A8_UNORM || texture.format == VK_FORMAT_B8G8R8A8_SRGB) {
        // Swaps the first and third byte of each pixel: 10, 20, 30, 255 becomes 30, 20, 10, 255.
        // The size is a multiple of four, so i + 2 stays inside.
        for (std::size_t i = 0; i < out.size(); i += 4)
            std::swap(out[i], out[i + 2]);
    }
    return true;
}

} // namespace vk
