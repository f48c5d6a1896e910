/*
 * Translates between Vulkan function names and FaultEntryPoint values through one constant table.
 * The table serves both directions: faultEntryPointFromName searches it by text, while
 * faultEntryPointName uses the enum value as an index. The second use works only while the
 * canonical rows stand in the same order as the enumerators, with the aliases behind them. A new
 * enumerator therefore needs its row at the matching position; with a row missing the array still
 * compiles, an empty pair at its end, and the names after the gap shift by one.
 */
#include "tools/vulkan-layer/FaultEntryPoint.h"

#include <array>
#include <utility>

namespace TeskVulkanLayer {
namespace {

using NamedEntryPoint = std::pair<std::string_view, FaultEntryPoint>;

// Canonical names first, in enum order, then the aliases.
constexpr std::array<NamedEntryPoint, faultEntryPointCount + 3> names{{
    {"vkCreateDevice", FaultEntryPoint::CreateDevice},
    {"vkAcquireNextImageKHR", FaultEntryPoint::AcquireNextImage},
    {"vkAcquireNextImage2KHR", FaultEntryPoint::AcquireNextImage2},
    {"vkQueuePresentKHR", FaultEntryPoint::QueuePresent},
    {"vkQueueSubmit", FaultEntryPoint::QueueSubmit},
    {"vkQueueSubmit2", FaultEntryPoint::QueueSubmit2},
    {"vkWaitForFences", FaultEntryPoint::WaitForFences},
    {"vkWaitSemaphores", FaultEntryPoint::WaitSemaphores},
    {"vkGetSemaphoreCounterValue", FaultEntryPoint::GetSemaphoreCounterValue},
    {"vkWaitForPresentKHR", FaultEntryPoint::WaitForPresent},
    {"vkResetFences", FaultEntryPoint::ResetFences},
    {"vkEndCommandBuffer", FaultEntryPoint::EndCommandBuffer},
    {"vkGetPhysicalDeviceSurfaceSupportKHR", FaultEntryPoint::SurfaceSupport},
    {"vkGetPhysicalDeviceSurfaceCapabilitiesKHR", FaultEntryPoint::SurfaceCapabilities},
    {"vkGetPhysicalDeviceSurfaceCapabilities2KHR", FaultEntryPoint::SurfaceCapabilities2},
    {"vkGetPhysicalDeviceSurfaceFormatsKHR", FaultEntryPoint::SurfaceFormats},
    {"vkGetPhysicalDeviceSurfaceFormats2KHR", FaultEntryPoint::SurfaceFormats2},
    {"vkGetPhysicalDeviceSurfacePresentModesKHR", FaultEntryPoint::SurfacePresentModes},
    {"vkCreateSwapchainKHR", FaultEntryPoint::CreateSwapchain},
    {"vkCreateImageView", FaultEntryPoint::CreateImageView},
    {"vkCreateImage", FaultEntryPoint::CreateImage},
    {"vkAllocateMemory", FaultEntryPoint::AllocateMemory},
    {"vkCreateRenderPass", FaultEntryPoint::CreateRenderPass},
    {"vkCreateGraphicsPipelines", FaultEntryPoint::CreateGraphicsPipelines},
    {"vkCreateFramebuffer", FaultEntryPoint::CreateFramebuffer},
    {"vkCreateSemaphore", FaultEntryPoint::CreateSemaphore},
    {"vkCreateFence", FaultEntryPoint::CreateFence},
    {"vkCreateCommandPool", FaultEntryPoint::CreateCommandPool},
    {"vkAllocateCommandBuffers", FaultEntryPoint::AllocateCommandBuffers},
    {"vkCreateBuffer", FaultEntryPoint::CreateBuffer},
    {"vkCreateShaderModule", FaultEntryPoint::CreateShaderModule},
    {"vkCreateDescriptorSetLayout", FaultEntryPoint::CreateDescriptorSetLayout},
    {"vkCreatePipelineLayout", FaultEntryPoint::CreatePipelineLayout},
    {"vkGetDrmDisplayEXT", FaultEntryPoint::GetDrmDisplay},
    {"vkAcquireDrmDisplayEXT", FaultEntryPoint::AcquireDrmDisplay},
    {"vkReleaseDisplayEXT", FaultEntryPoint::ReleaseDisplay},
    {"vkGetPhysicalDeviceDisplayPropertiesKHR", FaultEntryPoint::GetDisplayProperties},
    {"vkGetPhysicalDeviceDisplayProperties2KHR", FaultEntryPoint::GetDisplayProperties2},
    {"vkGetPhysicalDeviceDisplayPlaneProperties2KHR", FaultEntryPoint::GetDisplayPlaneProperties2},
    {"vkGetDisplayPlaneSupportedDisplaysKHR", FaultEntryPoint::GetDisplayPlaneSupportedDisplays},
    {"vkGetDisplayModePropertiesKHR", FaultEntryPoint::GetDisplayModeProperties},
    {"vkGetDisplayModeProperties2KHR", FaultEntryPoint::GetDisplayModeProperties2},
    {"vkGetDisplayPlaneCapabilitiesKHR", FaultEntryPoint::GetDisplayPlaneCapabilities},
    {"vkGetDisplayPlaneCapabilities2KHR", FaultEntryPoint::GetDisplayPlaneCapabilities2},
    {"vkCreateDisplayModeKHR", FaultEntryPoint::CreateDisplayMode},
    {"vkCreateDisplayPlaneSurfaceKHR", FaultEntryPoint::CreateDisplayPlaneSurface},
    {"vkQueueSubmit2KHR", FaultEntryPoint::QueueSubmit2},
    {"vkWaitSemaphoresKHR", FaultEntryPoint::WaitSemaphores},
    {"vkGetSemaphoreCounterValueKHR", FaultEntryPoint::GetSemaphoreCounterValue},
}};

} // namespace

// Compares whole names, case included, row by row. An alias finds the same value as its core name:
// "vkQueueSubmit2KHR" and "vkQueueSubmit2" both give QueueSubmit2, so rules and counters cannot
// tell them apart. An empty result means that no fault can be set for the name, which the parsers
// in FaultConfig.cpp turn into an error.
std::optional<FaultEntryPoint> faultEntryPointFromName(std::string_view name) {
    for (const auto& [entryName, entryPoint] : names) {
        if (entryName == name)
            return entryPoint;
    }
    return std::nullopt;
}

// Gives the canonical name and never an alias, since the enum values cover just the rows before
// the aliases: QueueSubmit2 has the value 5, and row 5 holds "vkQueueSubmit2". The index is not
// checked, so the argument has to be a declared enumerator. The view points at a string literal
// and stays valid for the whole run.
std::string_view faultEntryPointName(FaultEntryPoint entryPoint) {
    return names[static_cast<std::size_t>(entryPoint)].first;
}

} // namespace TeskVulkanLayer
