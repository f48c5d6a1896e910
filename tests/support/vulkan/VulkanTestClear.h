#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>

namespace TeskTest {

// Records a whole frame into the command buffer: the swapchain image goes
// from UNDEFINED to TRANSFER_DST, is cleared to the colour (0xAARRGGBB) and
// goes to PRESENT_SRC. The acquire semaphore's wait must cover the transfer
// stage.
void recordClearFrame(VkCommandBuffer commands, VkImage image, uint32_t argb);

} // namespace TeskTest
