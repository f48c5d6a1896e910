/*
 * Answers a lost Vulkan device. handle_device_lost branches on raw_output, and for a window
 * recover_device takes everything down with cleanup and builds it again from the saved instance
 * and SurfaceFactory. The outcome of that rebuild is reported under the Recovery stage, with the
 * kind telling retryable, deferred and fatal ends apart.
 */
#include "renderer/VulkanRenderer.h"

#include <iostream>

// Device loss: a window rebuilds its whole device stack on the same GPU; a
// raw output latches the loss until the session tears the window down.
namespace Vorel {
namespace {

using Kind = RendererResultKind;

RendererResult unrecoverable() {
    return {Kind::FatalFailure, RendererStage::Recovery, VK_ERROR_DEVICE_LOST,
            "device loss is unrecoverable without a borrowed instance and SurfaceFactory"};
}

} // namespace

RendererResult VulkanRenderer::handle_device_lost() {
    if (raw_output) {
        latch_raw_device_loss();
        return raw_device_lost_result();
    }
    // A loss reported again during the rebuild stops here instead of starting a second cleanup
    // inside the first.
    if (recovering)
        return {Kind::RetryableFailure, RendererStage::Recovery, VK_ERROR_DEVICE_LOST,
                "device recovery is already in progress"};
    recovering = true;
    std::cerr << "Vulkan device lost detected. Attempting recovery...\n";
    RendererResult result = recover_device();
    recovering = false;
    return result;
}

RendererResult VulkanRenderer::recover_device() {
    // Both are copied before cleanup and put back ahead of the surface check, so a null surface
    // still leaves them in place for a later attempt.
    const VkInstance instance = window_backend->instance;
    SurfaceFactory factory = surface_factory;
    cleanup();
    if (!factory || !instance)
        return unrecoverable();
    window_backend->instance = instance;
    surface_factory = std::move(factory);
    window_backend->surface = surface_factory(instance);
    if (!window_backend->surface)
        return {Kind::RetryableFailure, RendererStage::Recovery, VK_ERROR_SURFACE_LOST_KHR,
                "SurfaceFactory returned a null surface during recovery"};
    RendererResult built = build_device_stack();
    switch (built.kind) {
    case Kind::Success:
        frame_backend->currentFrame = 0;
        std::cerr << "Vulkan device recovery completed.\n";
        return RendererResult::success(RendererStage::Recovery);
    // A deferred build keeps what it has so far, whereas other failures are cleaned up.
    case Kind::Deferred:
        return {Kind::Deferred, RendererStage::Recovery, built.result, std::move(built.message)};
    default:
        cleanup();
        return {built.kind, RendererStage::Recovery, built.result, std::move(built.message)};
    }
}

} // namespace Vorel
