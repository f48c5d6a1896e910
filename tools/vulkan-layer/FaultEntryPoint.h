#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace TeskVulkanLayer {

// The calls a fault can be injected into. Each has its own call counter per
// instance; an alias (vkQueueSubmit2KHR, vkWaitSemaphoresKHR,
// vkGetSemaphoreCounterValueKHR) shares the counter of the core name.
enum class FaultEntryPoint {
    CreateDevice,
    AcquireNextImage,
    AcquireNextImage2,
    QueuePresent,
    QueueSubmit,
    QueueSubmit2,
    WaitForFences,
    WaitSemaphores,
    // Reading a timeline semaphore's value.
    GetSemaphoreCounterValue,
    WaitForPresent,
    ResetFences,
    // Ending the recording of a command buffer.
    EndCommandBuffer,
    SurfaceSupport,
    SurfaceCapabilities,
    SurfaceCapabilities2,
    SurfaceFormats,
    SurfaceFormats2,
    SurfacePresentModes,
    // Object creation, for the failure paths of a renderer's bring-up.
    CreateSwapchain,
    CreateImageView,
    CreateImage,
    AllocateMemory,
    CreateRenderPass,
    CreateGraphicsPipelines,
    CreateFramebuffer,
    CreateSemaphore,
    CreateFence,
    CreateCommandPool,
    AllocateCommandBuffers,
    CreateBuffer,
    CreateShaderModule,
    CreateDescriptorSetLayout,
    CreatePipelineLayout,
    // Direct displays.
    GetDrmDisplay,
    AcquireDrmDisplay,
    ReleaseDisplay,
    GetDisplayProperties,
    GetDisplayProperties2,
    // Not the first form: the upper copy asks it of the layer below to learn
    // whether that shows displays, and a fault there would mislead it.
    GetDisplayPlaneProperties2,
    GetDisplayPlaneSupportedDisplays,
    GetDisplayModeProperties,
    GetDisplayModeProperties2,
    GetDisplayPlaneCapabilities,
    GetDisplayPlaneCapabilities2,
    CreateDisplayMode,
    CreateDisplayPlaneSurface,
};

inline constexpr std::size_t faultEntryPointCount =
    static_cast<std::size_t>(FaultEntryPoint::CreateDisplayPlaneSurface) + 1;

std::optional<FaultEntryPoint> faultEntryPointFromName(std::string_view name);
std::string_view faultEntryPointName(FaultEntryPoint entryPoint);

} // namespace TeskVulkanLayer
