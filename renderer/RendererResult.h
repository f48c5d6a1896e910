#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>

namespace Vorel {

enum class RendererResultKind : std::int32_t {
    Success = 0,
    // Nothing failed, but the operation cannot complete yet; try again later.
    Deferred = 1,
    // Failed, and the same operation may be tried again.
    RetryableFailure = 2,
    // The renderer cannot go on with this device or surface.
    FatalFailure = 3,
};

enum class RendererStage : std::int32_t {
    Device = 0,
    Surface = 1,
    Swapchain = 2,
    Targets = 3,
    Pipelines = 4,
    Frames = 5,
    Submission = 6,
    Presentation = 7,
    Recovery = 8,
    Shutdown = 9,
};

// The outcome of a lifecycle or frame operation of the renderer.
struct RendererResult {
    RendererResultKind kind = RendererResultKind::Success;
    RendererStage stage = RendererStage::Device;
    VkResult result = VK_SUCCESS;
    std::string message;

    static RendererResult success(RendererStage stage) {
        return {RendererResultKind::Success, stage, VK_SUCCESS, {}};
    }
    bool ok() const { return kind == RendererResultKind::Success; }
    bool failed() const {
        return kind == RendererResultKind::RetryableFailure ||
               kind == RendererResultKind::FatalFailure;
    }
};

// Log names; "unknown" for values outside the enumerations.
const char* renderer_result_kind_name(RendererResultKind kind);
const char* renderer_stage_name(RendererStage stage);

} // namespace Vorel
