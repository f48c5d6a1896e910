#pragma once

#include "renderer/BlendMode.h"

#include <vulkan/vulkan_core.h>

#include <string>

namespace vk {

// A custom pipeline as a renderable keeps it. The shader pool that issued it
// owns `pipeline`, which a render-pass change or a device recovery destroys;
// the renderer therefore draws by the key (the two paths and the blend mode),
// looking the pipeline up in its current pool.
struct ShaderHandle {
    VkPipeline pipeline = VK_NULL_HANDLE;
    vkr::BlendMode blendMode = vkr::BlendMode::Premultiplied;
    std::string vertexPath;
    std::string fragmentPath;
};

} // namespace vk
