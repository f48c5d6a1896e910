#pragma once

#include "renderer/ImageBarrier.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace vk {

// A layout transition of some mip levels of an uploaded texture's image, as
// its uploads and mip chains go through them.
struct MipLevelBarrier {
    VkImageLayout from;
    VkImageLayout to;
    VkAccessFlags srcAccess;
    VkAccessFlags dstAccess;
    VkPipelineStageFlags srcStage;
    VkPipelineStageFlags dstStage;
};

inline constexpr MipLevelBarrier undefinedToTransfer{
    VK_IMAGE_LAYOUT_UNDEFINED,    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
    VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,    VK_PIPELINE_STAGE_TRANSFER_BIT};
inline constexpr MipLevelBarrier shaderToTransfer{
    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
    VK_ACCESS_SHADER_READ_BIT,                VK_ACCESS_TRANSFER_WRITE_BIT,
    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,    VK_PIPELINE_STAGE_TRANSFER_BIT};
inline constexpr MipLevelBarrier transferToShader{
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
    VK_ACCESS_TRANSFER_WRITE_BIT,         VK_ACCESS_SHADER_READ_BIT,
    VK_PIPELINE_STAGE_TRANSFER_BIT,       VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT};
// A filled level about to be read by the blit that makes the next one.
inline constexpr MipLevelBarrier transferToSource{
    VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
    VK_ACCESS_TRANSFER_WRITE_BIT,         VK_ACCESS_TRANSFER_READ_BIT,
    VK_PIPELINE_STAGE_TRANSFER_BIT,       VK_PIPELINE_STAGE_TRANSFER_BIT};
inline constexpr MipLevelBarrier sourceToShader{
    VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
    VK_ACCESS_TRANSFER_READ_BIT,          VK_ACCESS_SHADER_READ_BIT,
    VK_PIPELINE_STAGE_TRANSFER_BIT,       VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT};

// Records the transition of `levels` levels from `baseLevel` (colour aspect,
// one layer, one queue family).
inline void recordMipLevelBarrier(VkCommandBuffer commands, VkImage image,
                                  std::uint32_t baseLevel, std::uint32_t levels,
                                  const MipLevelBarrier& barrier) {
    VkImageMemoryBarrier info = Vorel::colourImageBarrier(image, barrier.srcAccess,
                                                          barrier.dstAccess, barrier.from, barrier.to);
    info.subresourceRange.baseMipLevel = baseLevel;
    info.subresourceRange.levelCount = levels;
    vkCmdPipelineBarrier(commands, barrier.srcStage, barrier.dstStage, 0, 0, nullptr, 0, nullptr,
                         1, &info);
}

} // namespace vk
