/*
 * Keeps the swapchain in step with its window or raw output. resize_surface and update_scale mark
 * it outdated, catch_up_with_surface acts on the mark, and recreate_swapchain waits for the GPU
 * and the last present before rebuild_swapchain builds a new generation and commits it. Suspension
 * parks the render pass and pipelines in suspended_generation and destroys the surface; resumption
 * makes a new surface and takes the parked objects back when format and sample count still match.
 * Device loss met on the way goes to handle_device_lost or, for a raw output being suspended, is
 * latched.
 */
#include "renderer/VulkanRenderer.h"

#include "app/Debug.h"
#include "renderer/ShaderPool.h"

#include <iostream>

// Following the window: swapchain recreation, suspension and resumption of
// presentation, and size and scale changes.
namespace Vorel {
namespace {

constexpr std::uint64_t windowWaitNs = 5'000'000'000;
constexpr std::uint64_t rawOutputWaitNs = 250'000'000;

using Kind = RendererResultKind;

std::ostream& vulkanLog() {
    return Debug::stream(Debug::Channel::Vulkan);
}

RendererResult retryable(RendererStage stage, VkResult code, std::string message) {
    return {Kind::RetryableFailure, stage, code, std::move(message)};
}

} // namespace

// A raw output gives up after 250 ms where a window waits up to five seconds.
std::uint64_t VulkanRenderer::presentation_wait_ns() const {
    return raw_output ? rawOutputWaitNs : windowWaitNs;
}

RendererResult VulkanRenderer::recreate_swapchain() {
    vulkanLog() << "[vulkan] Recreating swapchain..." << std::endl;
    VulkanWindowBackend& backend = *window_backend;
    if (!backend.device)
        return {Kind::Deferred, RendererStage::Device, VK_SUCCESS,
                "swapchain recreation is waiting for a device"};
    // Submitted work may still use the current images and framebuffers, so it has to finish before
    // they are replaced. A timeout is retryable and leaves the generation untouched.
    const VkResult gpu = frame_backend->wait(backend.device, frame_backend->lastSubmittedSerial,
                                             presentation_wait_ns());
    if (gpu == VK_ERROR_DEVICE_LOST)
        return handle_device_lost();
    if (gpu != VK_SUCCESS)
        return retryable(RendererStage::Swapchain, gpu,
                         "timed out waiting for graphics work that references the current "
                         "swapchain");
    const VkResult present = backend.waitForLastPresent(presentation_wait_ns());
    if (present == VK_ERROR_DEVICE_LOST)
        return handle_device_lost();
    // An out-of-date present has ended as far as this wait is concerned, and replacing the
    // swapchain is the answer to it.
    if (present != VK_SUCCESS && present != VK_ERROR_OUT_OF_DATE_KHR)
        return retryable(RendererStage::Presentation, present,
                         "targeted wait for the current presentation did not complete");
    VkSurfaceCapabilitiesKHR capabilities{};
    const VkResult queried = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(
        backend.physicalDevice, backend.surface, &capabilities);
    if (queried == VK_ERROR_DEVICE_LOST)
        return handle_device_lost();
    if (queried != VK_SUCCESS) {
        std::cerr << "Failed to query surface capabilities during swapchain recreation. VkResult="
                  << queried << '\n';
        return retryable(RendererStage::Surface, queried,
                         "failed to query surface capabilities during recreation");
    }
    const VkExtent2D extent = choose_swap_extent(capabilities);
    const VkExtent2D committed = backend.generation.extent;
    // An unchanged size needs no new swapchain: a window going from 800x600 to 1024x768 and back
    // before a frame is drawn ends here, with the mark cleared. The force flag skips this
    // shortcut, and so does a missing swapchain.
    if (!force_swapchain_recreation && backend.generation.swapchain &&
        extent.width == committed.width && extent.height == committed.height) {
        vulkanLog() << "[vulkan] Swapchain extent unchanged (" << extent.width << "x"
                    << extent.height << "), skipping recreation." << std::endl;
        swapchain_outdated_ = false;
        return RendererResult::success(RendererStage::Swapchain);
    }
    // Cleared ahead of the rebuild, which sets it again if it loses the old swapchain.
    force_swapchain_recreation = false;
    return rebuild_swapchain();
}

RendererResult VulkanRenderer::rebuild_swapchain() {
    VulkanWindowBackend& backend = *window_backend;
    SwapchainGeneration built;
    // After a suspension the reusable render pass lives in the parked generation, as the committed
    // one was emptied. A parked generation has no swapchain, so nothing is retired in that case.
    SwapchainGeneration& old = suspended_generation ? *suspended_generation : backend.generation;
    bool retired = false;
    bool reused = false;
    RendererResult result = build_swapchain_generation(built, &old, retired, reused);
    if (result.failed()) {
        // A retired swapchain cannot return to service, so the resources tied to its render pass
        // go too and the next attempt is forced past the extent check. If the build failed before
        // that point, the old generation stays committed and usable.
        if (retired) {
            release_render_pass_resources();
            backend.discardFailedGeneration(std::move(built), true);
            lifecycle = Lifecycle::NeedsSwapchain;
            force_swapchain_recreation = true;
        } else {
            backend.discardFailedGeneration(std::move(built), false);
        }
        return result;
    }
    // The new generation holds null in these fields, so swapping moves ownership: it gets the live
    // handles and the old one keeps nulls, which prevents their destruction along with it.
    // Post-processing targets are released, but shader pool and particle backend stay, as their
    // render pass lives on.
    if (reused) {
        std::swap(built.renderPass, old.renderPass);
        std::swap(built.pipelineLayout, old.pipelineLayout);
        std::swap(built.pipeline, old.pipeline);
        std::swap(built.maskIncrementPipeline, old.maskIncrementPipeline);
        std::swap(built.maskDecrementPipeline, old.maskDecrementPipeline);
        if (post_fx_backend)
            post_fx_backend->releaseRenderTargets(*this);
    } else {
        // Has to happen before the commit, while the render pass these resources were built for
        // still exists.
        release_render_pass_resources();
    }
    backend.commitGeneration(std::move(built));
    swapchain_committed();
    // The old reference may point into this object, so it must not be used from here on.
    suspended_generation.reset();
    physical_width = backend.generation.extent.width;
    physical_height = backend.generation.extent.height;
    // These resources are created from the committed render pass, so the commit has to come first.
    if (!reused) {
        result = rebuild_render_pass_resources();
        if (result.failed())
            return result;
    }
    frame_backend->currentFrame = 0;
    lifecycle = Lifecycle::Ready;
    vulkanLog() << "[vulkan] Swapchain recreation complete." << std::endl;
    return RendererResult::success(RendererStage::Swapchain);
}

// A swapchain just built is what a forced rebuild asks for.
void VulkanRenderer::swapchain_committed() {
    swapchain_outdated_ = false;
    force_swapchain_recreation = false;
    ++swapchains_built_;
}

RendererResult VulkanRenderer::catch_up_with_surface() {
    // While recreation is suspended the mark stays set, so the change is picked up by the first
    // call after the suspension ends. Failures such as a timed-out wait keep it set as well.
    if (!swapchain_outdated_ || recreation_suspended)
        return RendererResult::success(RendererStage::Swapchain);
    return recreate_swapchain();
}

void VulkanRenderer::release_render_pass_resources() {
    // Queued draws name pipelines of the old render pass.
    draw_queue.clear();
    if (post_fx_backend)
        post_fx_backend->shutdown(*this);
    if (shader_pool) {
        shader_pool->cleanup();
        // Dropping the objects, not just their contents, matters because
        // rebuild_render_pass_resources makes new ones for the new render pass.
        shader_pool.reset();
    }
    if (particle_backend) {
        particle_backend->shutdown();
        particle_backend.reset();
    }
}

RendererResult VulkanRenderer::rebuild_render_pass_resources() {
    const VulkanWindowBackend& backend = *window_backend;
    const SwapchainGeneration& generation = backend.generation;
    // Without assets there is no shader pool, yet the particle backend below is still required and
    // its failure is fatal.
    if (assets)
        shader_pool =
            std::make_unique<vk::ShaderPool>(*assets, backend.device, generation.renderPass,
                                             generation.pipelineLayout, generation.sampleCount);
    make_particle_backend();
    if (!particle_backend ||
        !particle_backend->initialize(backend.device, backend.physicalDevice, backend.queue,
                                      *frame_backend, assets, particle_config.capacity,
                                      generation.renderPass, VK_NULL_HANDLE,
                                      generation.sampleCount)) {
        particle_backend.reset();
        lifecycle = Lifecycle::Failed;
        return {Kind::FatalFailure, RendererStage::Frames, VK_ERROR_INITIALIZATION_FAILED,
                "failed to rebuild generation-dependent particle pipelines"};
    }
    // The lighting shaders went with the old shader pool.
    if (scene_lighting_enabled)
        initialize_lighting_resources();
    return RendererResult::success(RendererStage::Swapchain);
}

RendererResult VulkanRenderer::suspend_presentation() {
    // A repeated call succeeds without waiting. The flag is set at the very end, so a suspension
    // that timed out can be tried again.
    if (presentation_suspended)
        return RendererResult::success(RendererStage::Surface);
    VulkanWindowBackend& backend = *window_backend;
    if (backend.device) {
        std::uint64_t timeout = presentation_wait_ns();
        const VkResult gpu =
            frame_backend->wait(backend.device, frame_backend->lastSubmittedSerial, timeout);
        if (gpu == VK_ERROR_DEVICE_LOST) {
            // A window recovers and returns, leaving the suspension undone. A raw output latches
            // the loss and carries on, so that its surface is still released.
            if (!raw_output)
                return handle_device_lost();
            latch_raw_device_loss();
            timeout = rawOutputWaitNs;
        } else if (gpu != VK_SUCCESS) {
            return retryable(RendererStage::Frames, gpu,
                             "presentation suspension is waiting for graphics");
        }
        const VkResult present = backend.waitForLastPresent(timeout);
        if (present == VK_ERROR_DEVICE_LOST) {
            if (!raw_output)
                return handle_device_lost();
            latch_raw_device_loss();
        } else if (present != VK_SUCCESS && present != VK_ERROR_OUT_OF_DATE_KHR &&
                   present != VK_ERROR_SURFACE_LOST_KHR) {
            return retryable(RendererStage::Presentation, present,
                             "presentation suspension wait failed");
        }
        // Comes before destroySurface, because Vulkan requires a swapchain to be destroyed before
        // its surface.
        park_render_pass();
    }
    backend.destroySurface();
    presentation_suspended = true;
    return RendererResult::success(RendererStage::Surface);
}

void VulkanRenderer::latch_raw_device_loss() {
    raw_device_lost = true;
    lifecycle = Lifecycle::Failed;
}

void VulkanRenderer::park_render_pass() {
    SwapchainGeneration& committed = window_backend->generation;
    if (post_fx_backend)
        post_fx_backend->releaseRenderTargets(*this);
    // Without a committed render pass nothing is parked, and an earlier suspended_generation is
    // kept. The formats and sample count are copied because build_swapchain_generation compares or
    // takes them over, and the device because the parked handles belong to it.
    if (committed.renderPass) {
        auto parked = std::make_unique<SwapchainGeneration>();
        parked->device = committed.device;
        parked->colorFormat = committed.colorFormat;
        parked->depthStencilFormat = committed.depthStencilFormat;
        parked->sampleCount = committed.sampleCount;
        // Swapping with the empty fields leaves nulls behind, so the reset at the end does not
        // take the parked handles with it.
        std::swap(parked->renderPass, committed.renderPass);
        std::swap(parked->pipelineLayout, committed.pipelineLayout);
        std::swap(parked->pipeline, committed.pipeline);
        std::swap(parked->maskIncrementPipeline, committed.maskIncrementPipeline);
        std::swap(parked->maskDecrementPipeline, committed.maskDecrementPipeline);
        suspended_generation = std::move(parked);
    }
    committed.reset();
}

RendererResult VulkanRenderer::resume_presentation(int newWidth, int newHeight) {
    // A latched loss is final here: no new surface is made for a dead device.
    if (raw_device_lost)
        return raw_device_lost_result();
    width = newWidth;
    height = newHeight;
    render_width = std::max(newWidth, 1);
    render_height = std::max(newHeight, 1);
    VulkanWindowBackend& backend = *window_backend;
    if (!backend.surface) {
        if (!surface_factory || !backend.instance)
            return {Kind::Deferred, RendererStage::Surface, VK_SUCCESS,
                    "waiting for a surface factory"};
        backend.surface = surface_factory(backend.instance);
        if (!backend.surface)
            return retryable(RendererStage::Surface, VK_ERROR_SURFACE_LOST_KHR,
                             "output is unavailable");
    }
    // Cleared only once a surface exists; until then the output counts as suspended and resuming
    // can be repeated.
    presentation_suspended = false;
    force_swapchain_recreation = true;
    return backend.device ? recreate_swapchain() : build_device_stack();
}

// Sets the render size along with the surface size, whereas resize_surface alone leaves it as it
// was. A request of 0x0 renders at 1x1 while width and height keep the zeros.
void VulkanRenderer::resize(int newWidth, int newHeight) {
    render_width = std::max(newWidth, 1);
    render_height = std::max(newHeight, 1);
    resize_surface(newWidth, newHeight);
}

// A swapchain is built per frame at most: an interactive resize configures
// far more often than frames are drawn, and every build costs the driver's
// window-system objects.
void VulkanRenderer::resize_surface(int newWidth, int newHeight) {
    // Ten size changes between two frames just set the same mark ten times, and
    // catch_up_with_surface then builds once for the last size. A renderer that has its surface
    // but no device yet builds the device stack right away.
    const bool changed = newWidth != width || newHeight != height;
    width = newWidth;
    height = newHeight;
    const VulkanWindowBackend& backend = *window_backend;
    if (!backend.device && backend.instance && backend.surface)
        build_device_stack();
    else if (changed || force_swapchain_recreation)
        swapchain_outdated_ = true;
}

void VulkanRenderer::update_scale(int bufferScale, float fractionalScale) {
    if (bufferScale == buffer_scale && fractionalScale == fractional_scale)
        return;
    buffer_scale = bufferScale;
    fractional_scale = fractionalScale;
    vulkanLog() << "[vulkan] Scale updated to " << bufferScale << " (buffer) and "
                << fractionalScale << " (fractional)" << std::endl;
    update_cached_font_scales(bufferScale);
    // The scales are already stored, so the first swapchain will be built with them and there is
    // nothing to mark.
    if (!window_backend->generation.swapchain)
        return;
    // While a size is being asked for, the rebuild waits for its configure.
    swapchain_outdated_ = true;
    if (!recreation_suspended)
        vulkanLog() << "[vulkan] Scale changed, triggering swapchain recreation..." << std::endl;
}

} // namespace Vorel
