/*
 * Builds a complete swapchain generation, from the swapchain and its image views to multisample
 * target, render pass, pipelines, framebuffers and semaphores, without replacing the committed
 * one. build_swapchain_generation runs the steps in a fixed order because each fills fields that
 * later ones read: the swapchain sets format, extent and images, and the multisample step sets the
 * sample count that the render pass needs. A failed step returns at once and leaves the partly
 * built generation to the caller, which must discard it.
 */
#include "renderer/VulkanRenderer.h"

#include "app/Debug.h"
#include "app/ProfileScope.h"
#include "renderer/DeviceMemory.h"
#include "renderer/SwapchainChoices.h"

#include <iostream>
#include <limits>
#include <optional>

// Building one swapchain generation beside the committed one.
namespace Vorel {
namespace {

RendererResult buildFailure(RendererResultKind kind, RendererStage stage, const char* message) {
    return {kind, stage, VK_ERROR_INITIALIZATION_FAILED, message};
}

std::ostream& vulkanLog() {
    return Debug::stream(Debug::Channel::Vulkan);
}

} // namespace

RendererResult VulkanRenderer::build_swapchain_generation(SwapchainGeneration& generation,
                                                          const SwapchainGeneration* old,
                                                          bool& oldSwapchainRetired,
                                                          bool& renderPassReused) {
    using Kind = RendererResultKind;
    generation.device = window_backend->device;
    generation.presentQueue = window_backend->queue;
    // Both flags are set before the first step can fail, so the caller may read them after any
    // result. The first says that the old swapchain can no longer be used, the second that the old
    // render pass and pipelines are to be carried over.
    oldSwapchainRetired = false;
    renderPassReused = false;
    // Times one build step at a time: each emplace ends the running scope before it starts the
    // next, and leaving the function ends the last.
    std::optional<ProfileScope> step(std::in_place, "renderer", "swapchain");
    if (!create_window_swapchain(generation, old ? old->swapchain : VK_NULL_HANDLE,
                                 oldSwapchainRetired))
        return buildFailure(Kind::RetryableFailure, RendererStage::Swapchain,
                            "failed to create the swapchain");
    if (!create_window_image_views(generation))
        return buildFailure(Kind::RetryableFailure, RendererStage::Swapchain,
                            "failed to create swapchain image views");
    // Must precede the comparison below, as it chooses generation.sampleCount.
    if (!create_window_msaa_resources(generation, requested_msaa_samples))
        return buildFailure(Kind::FatalFailure, RendererStage::Targets,
                            "failed to create multisample targets");
    VkRenderPass renderPass = VK_NULL_HANDLE;
    // A render pass and its pipelines depend on formats and sample count but not on the extent. A
    // plain resize from 800x600 to 1024x768 therefore keeps them, while a change from one sample
    // to four builds new ones. On reuse generation.renderPass stays null here; rebuild_swapchain
    // swaps the old handles in once everything else has succeeded.
    if (old && old->renderPass && old->colorFormat == generation.colorFormat &&
        old->sampleCount == generation.sampleCount) {
        renderPassReused = true;
        generation.depthStencilFormat = old->depthStencilFormat;
        renderPass = old->renderPass;
    } else {
        step.emplace("renderer", "renderPass");
        if (!create_render_pass(generation))
            return buildFailure(Kind::FatalFailure, RendererStage::Pipelines,
                                "failed to create the render pass");
        step.emplace("renderer", "pipelines");
        if (!create_graphics_pipeline(generation))
            return buildFailure(Kind::FatalFailure, RendererStage::Pipelines,
                                "failed to create graphics pipelines");
        renderPass = generation.renderPass;
    }
    step.emplace("renderer", "targets");
    // Takes the handle as an argument because on reuse it still belongs to the old generation.
    if (!create_framebuffers(generation, renderPass))
        return buildFailure(Kind::FatalFailure, RendererStage::Targets,
                            "failed to create swapchain framebuffers");
    if (!create_presentation_sync_objects(generation))
        return buildFailure(Kind::RetryableFailure, RendererStage::Frames,
                            "failed to create image-based presentation synchronization");
    return RendererResult::success(RendererStage::Swapchain);
}

bool VulkanRenderer::create_window_swapchain(SwapchainGeneration& generation,
                                             VkSwapchainKHR oldSwapchain,
                                             bool& oldSwapchainRetired) {
    const VkPhysicalDevice physicalDevice = window_backend->physicalDevice;
    const VkSurfaceKHR surface = window_backend->surface;
    VkSurfaceCapabilitiesKHR capabilities{};
    const VkResult queried =
        vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, surface, &capabilities);
    if (queried != VK_SUCCESS) {
        std::cerr << "vkGetPhysicalDeviceSurfaceCapabilitiesKHR failed: " << queried << '\n';
        return false;
    }
    vulkanLog() << "[vulkan] Surface capabilities:\n[vulkan] Current extent: "
                << capabilities.currentExtent.width << "x" << capabilities.currentExtent.height
                << "\n[vulkan] Min extent: " << capabilities.minImageExtent.width << "x"
                << capabilities.minImageExtent.height
                << "\n[vulkan] Max extent: " << capabilities.maxImageExtent.width << "x"
                << capabilities.maxImageExtent.height
                << "\n[vulkan] Min image count: " << capabilities.minImageCount
                << "\n[vulkan] Max image count: " << capabilities.maxImageCount << std::endl;
    const auto& formats = window_backend->surfaceFormats.formats(physicalDevice, surface);
    if (formats.empty()) {
        std::cerr << "No swapchain surface formats available\n";
        return false;
    }
    const auto modes = queryVulkanList<VkPresentModeKHR>([&](std::uint32_t* count, auto* out) {
        return vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, surface, count, out);
    });
    const VkSurfaceFormatKHR format = choose_swap_surface_format(formats);
    const VkPresentModeKHR presentMode = choose_swap_present_mode(modes);
    VkExtent2D extent = choose_swap_extent(capabilities);
    // A current extent with all bits set means that the surface leaves its size to the swapchain,
    // so the wanted size has to be brought within the limits: a width of 3000 with a maximum of
    // 2560 becomes 2560. In other cases choose_swap_extent has the last word.
    if (capabilities.currentExtent.width == std::numeric_limits<std::uint32_t>::max() &&
        capabilities.currentExtent.height == std::numeric_limits<std::uint32_t>::max()) {
        extent.width = std::clamp(extent.width, capabilities.minImageExtent.width,
                                  capabilities.maxImageExtent.width);
        extent.height = std::clamp(extent.height, capabilities.minImageExtent.height,
                                   capabilities.maxImageExtent.height);
    }
    const std::uint32_t imageCount = SwapchainChoices::imageCount(capabilities);
    vulkanLog() << "[vulkan] Creating swapchain with:\n[vulkan] Surface format: " << format.format
                << "\n[vulkan] Color space: " << format.colorSpace
                << "\n[vulkan] Extent: " << extent.width << "x" << extent.height
                << "\n[vulkan] Image count: " << imageCount
                << "\n[vulkan] Present mode: " << presentMode << std::endl;

    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface;
    info.minImageCount = imageCount;
    info.imageFormat = format.format;
    info.imageColorSpace = format.colorSpace;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.compositeAlpha =
        SwapchainChoices::compositeAlpha(capabilities.supportedCompositeAlpha, transparent_surface);
    // Copying from swapchain images is optional for a surface, and asking for an unsupported usage
    // is invalid. The bit is added just when offered, and the offscreen backend is told whether
    // captures can work.
    const bool capturable = capabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.imageUsage =
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | (capturable ? VK_IMAGE_USAGE_TRANSFER_SRC_BIT : 0);
    if (offscreen_backend)
        offscreen_backend->setSwapchainCaptureSupported(capturable);
    // Exclusive ownership is enough because one queue both renders and presents.
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.preTransform = capabilities.currentTransform;
    info.presentMode = presentMode;
    info.clipped = VK_TRUE;
    info.oldSwapchain = oldSwapchain;
    // Set before the call and not undone on failure: Vulkan retires the old swapchain even when
    // creating the new one fails. rebuild_swapchain relies on this to decide whether the committed
    // generation can stay.
    oldSwapchainRetired = oldSwapchain != VK_NULL_HANDLE;
    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    if (vkCreateSwapchainKHR(window_backend->device, &info, nullptr, &swapchain) != VK_SUCCESS) {
        std::cerr << "Failed to create swapchain\n";
        return false;
    }
    generation.swapchain = swapchain;
    // The driver may create more images than minImageCount asked for, so the real list is fetched
    // and later steps size their arrays by it. With 3 requested and 4 created, there are 4 views
    // and 4 semaphores.
    generation.images = queryVulkanList<VkImage>([&](std::uint32_t* count, VkImage* out) {
        return vkGetSwapchainImagesKHR(window_backend->device, swapchain, count, out);
    });
    generation.colorFormat = format.format;
    generation.extent = extent;
    return true;
}

VkSurfaceFormatKHR
VulkanRenderer::choose_swap_surface_format(const std::vector<VkSurfaceFormatKHR>& formats) const {
    return SwapchainChoices::surfaceFormat(formats);
}

// Passes raw_output along, so a raw output and a window may get different modes from the same
// list.
VkPresentModeKHR
VulkanRenderer::choose_swap_present_mode(const std::vector<VkPresentModeKHR>& modes) const {
    return SwapchainChoices::presentMode(modes, raw_output);
}

// recreate_swapchain calls this as well, to find out whether the size has changed at all.
VkExtent2D VulkanRenderer::choose_swap_extent(const VkSurfaceCapabilitiesKHR& capabilities) const {
    return SwapchainChoices::extent(capabilities, {width, height, buffer_scale, raw_output});
}

bool VulkanRenderer::create_window_image_views(SwapchainGeneration& generation) {
    // Every slot starts as null, so after a failure at image 2 of 4 the slots from there on are
    // null and those before it hold views to destroy.
    generation.imageViews.assign(generation.images.size(), VK_NULL_HANDLE);
    for (std::size_t i = 0; i < generation.images.size(); ++i) {
        VkImageViewCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
        info.image = generation.images[i];
        info.viewType = VK_IMAGE_VIEW_TYPE_2D;
        info.format = generation.colorFormat;
        info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        if (vkCreateImageView(generation.device, &info, nullptr, &generation.imageViews[i]) !=
            VK_SUCCESS) {
            generation.imageViews[i] = VK_NULL_HANDLE;
            std::cerr << "Failed to create image views!\n";
            return false;
        }
    }
    return true;
}

// Colour and depth attachments of the pass share one sample count, hence the limits of both go
// into the choice.
VkSampleCountFlagBits VulkanRenderer::get_max_usable_sample_count() const {
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(window_backend->physicalDevice, &properties);
    return SwapchainChoices::maxUsableSampleCount(properties.limits.framebufferColorSampleCounts,
                                                  properties.limits.framebufferDepthSampleCounts);
}

bool VulkanRenderer::create_window_msaa_resources(SwapchainGeneration& generation,
                                                  int requestedSamples) {
    const int requested = SwapchainChoices::normalisedSampleRequest(requestedSamples);
    const VkSampleCountFlagBits maxUsable = get_max_usable_sample_count();
    // The device limit is applied to the request here, so the generation may end up with fewer
    // samples than asked for; the rest of the build reads this field and not the request.
    generation.sampleCount = SwapchainChoices::sampleCount(requested, maxUsable);
    vulkanLog() << "[vulkan] msaa: Requested " << requested << "x, max supported " << maxUsable
                << ", using " << generation.sampleCount << std::endl;
    // With one sample the pass draws straight into the swapchain image, and the multisample image,
    // memory and view stay unset.
    if (generation.sampleCount == VK_SAMPLE_COUNT_1_BIT)
        return true;
    // Transient usage fits an image whose samples are resolved within the pass and not stored, and
    // it lets tiled GPUs avoid backing it with real memory.
    const VkImageCreateInfo image = attachment_image_info(
        generation, generation.colorFormat,
        VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSIENT_ATTACHMENT_BIT);
    return create_attachment(image, VK_IMAGE_ASPECT_COLOR_BIT,
                             {"Failed to create MSAA color image!",
                              "Failed to allocate MSAA color image memory!",
                              "Failed to create MSAA color image view!"},
                             generation.msaaImage, generation.msaaMemory, generation.msaaView);
}

// There is one semaphore for each image, not for each frame in flight. Presentation gives no
// direct signal that it has finished with a semaphore, but once an image is acquired again its
// earlier present has consumed the one it waited on, so indexing by image makes reuse valid.
bool VulkanRenderer::create_presentation_sync_objects(SwapchainGeneration& generation) {
    generation.presentSemaphores.assign(generation.images.size(), VK_NULL_HANDLE);
    // No image is in use by a frame yet, so all entries start out null.
    generation.imagesInFlight.assign(generation.images.size(), VK_NULL_HANDLE);
    VkSemaphoreCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
    for (VkSemaphore& semaphore : generation.presentSemaphores) {
        if (vkCreateSemaphore(generation.device, &info, nullptr, &semaphore) != VK_SUCCESS) {
            semaphore = VK_NULL_HANDLE;
            std::cerr << "Failed to create image-based render finished semaphore!\n";
            return false;
        }
    }
    return true;
}

} // namespace Vorel
