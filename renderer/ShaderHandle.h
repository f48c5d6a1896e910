#pragma once

#include "renderer/BlendMode.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>

namespace vk {

// What a renderer last resolved a shader handle's key to, and under which
// generation of its shader pool. A copy starts empty: it may be given
// another key.
struct KeptPipeline {
    VkPipeline pipeline = VK_NULL_HANDLE;
    // 0 is no pool's generation.
    std::uint64_t generation = 0;

    KeptPipeline() = default;
    KeptPipeline(const KeptPipeline& /*other*/) noexcept {}
    KeptPipeline& operator=(const KeptPipeline& /*other*/) noexcept {
        pipeline = VK_NULL_HANDLE;
        generation = 0;
        return *this;
    }
};

// A custom pipeline as a renderable keeps it. The shader pool that issued it
// owns `pipeline`, which a render-pass change or a device recovery destroys;
// the renderer therefore draws by the key (the two paths and the blend mode),
// looking the pipeline up in its current pool.
struct ShaderHandle {
    VkPipeline pipeline = VK_NULL_HANDLE;
    vkr::BlendMode blendMode = vkr::BlendMode::Premultiplied;
    std::string vertexPath;
    std::string fragmentPath;
    // Kept by the renderer that draws the handle, so that a handle drawn frame
    // after frame costs no lookup by its key: a handle drawn once keeps its
    // key (a changed key needs a new handle).
    mutable KeptPipeline kept{};
};

} // namespace vk
