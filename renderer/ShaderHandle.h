#pragma once

#include "renderer/BlendMode.h"

#include <vulkan/vulkan_core.h>

namespace vk {

// A custom pipeline as a renderable keeps it. The shader pool that issued it
// owns the pipeline; the handle is valid until that pool is cleaned.
struct ShaderHandle {
    VkPipeline pipeline = VK_NULL_HANDLE;
    vkr::BlendMode blendMode = vkr::BlendMode::Premultiplied;
};

} // namespace vk
