#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>

namespace Vorel {

// A pipeline layout of one descriptor set and one push-constant range of
// `pushBytes` from offset 0, seen by `stages`; VK_NULL_HANDLE when the
// driver refuses.
VkPipelineLayout createPushPipelineLayout(VkDevice device, VkDescriptorSetLayout setLayout,
                                          VkShaderStageFlags stages, std::uint32_t pushBytes);

} // namespace Vorel
