/*
 * Brings up the renderer's Vulkan device stack and tears it down again. initialize stores the
 * surface and settings, then build_device_stack selects a device, commits a swapchain generation
 * and builds the resources that depend on it. Success leads to the pipeline warm-up, failure to
 * fail_initialize, which cleans up and may get a new surface. cleanup releases the device only
 * after waiting for the GPU; if that wait times out, gpu_teardown_pending_ is set, the stack stays
 * whole and cleanup has to be called again.
 */
#include "renderer/VulkanRenderer.h"

#include "app/Debug.h"
#include "app/ProfileScope.h"
#include "renderer/EffectBackendFactory.h"
#include "renderer/MeshBufferAllocator.h"
#include "renderer/MeshUploadManager.h"
#include "renderer/PipelineWarmUp.h"
#include "renderer/ShaderPool.h"

#include <iostream>
#include <optional>
#include <utility>

// Bring-up of the device stack on a borrowed instance, and its teardown.
namespace Vorel {
namespace {

// The frame backend and the mesh upload manager both receive this count, so they agree on how many
// frames can overlap.
constexpr std::uint64_t framesInFlight = 2;
constexpr std::uint64_t meshVertexBytes = 4194304;
constexpr std::uint64_t meshIndexBytes = 2097152;
// Each staging size is half of its mesh size: 2 MiB against 4 MiB for vertices, 1 MiB against 2
// MiB for indices.
constexpr std::uint64_t stagingVertexBytes = 2097152;
constexpr std::uint64_t stagingIndexBytes = 1048576;
// Five seconds. The GPU wait and the present wait each get this limit, so one teardown can block
// for about ten. The value does not fit in 32 bits.
constexpr std::uint64_t teardownWaitNs = 5'000'000'000;

RendererResult failure(RendererResultKind kind, RendererStage stage, VkResult code,
                       std::string message) {
    return {kind, stage, code, std::move(message)};
}

// A fatal result makes fail_initialize set Lifecycle::Failed and skip the new surface.
RendererResult fatal(RendererStage stage, VkResult code, std::string message) {
    return failure(RendererResultKind::FatalFailure, stage, code, std::move(message));
}

} // namespace

// Returns null on failure, which initialize rejects. The surface extension is added here, so the
// caller passes just the others it needs.
VkInstance VulkanRenderer::create_default_instance(const std::vector<const char*>& extensions) {
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Vorel Vulkan Renderer";
    application.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    application.pEngineName = "Vorel";
    application.engineVersion = VK_MAKE_VERSION(0, 2, 2);
    // States the highest version the program uses. It does not promise a device that supports it,
    // so select_physical_device still has to find one.
    application.apiVersion = VK_API_VERSION_1_3;
    std::vector<const char*> enabled{VK_KHR_SURFACE_EXTENSION_NAME};
    enabled.insert(enabled.end(), extensions.begin(), extensions.end());
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = static_cast<std::uint32_t>(enabled.size());
    info.ppEnabledExtensionNames = enabled.data();
    VkInstance instance = VK_NULL_HANDLE;
    const VkResult result = vkCreateInstance(&info, nullptr, &instance);
    if (result != VK_SUCCESS) {
        std::cerr << "Failed to create Vulkan instance. VkResult=" << result << '\n';
        return VK_NULL_HANDLE;
    }
    return instance;
}

// The instance stays borrowed, but the surface passes to the window backend, and cleanup destroys
// it. A null instance returns before the surface is stored, so the surface then remains with the
// caller.
RendererResult VulkanRenderer::initialize(VkInstance instance, VkSurfaceKHR surface,
                                          SurfaceFactory factory, int newWidth, int newHeight,
                                          int msaaSamples, VkPhysicalDevice preselected,
                                          const char* selectionLabel) {
    Debug::stream(Debug::Channel::Vulkan) << "[vulkan] Initializing VulkanRenderer for window "
                                          << newWidth << "x" << newHeight << std::endl;
    width = newWidth;
    height = newHeight;
    // A positive render size set earlier wins over the window size: 1280 wide stays 1280 in a 1920
    // window. Width and height are decided separately.
    if (render_width <= 0)
        render_width = newWidth;
    if (render_height <= 0)
        render_height = newHeight;
    preselected_device = preselected;
    requested_msaa_samples = msaaSamples;
    selection_policy = selectionLabel ? selectionLabel : "native";
    if (!instance)
        return fatal(RendererStage::Device, VK_ERROR_INITIALIZATION_FAILED,
                     "initialize called with a null borrowed VkInstance");
    window_backend->instance = instance;
    window_backend->surface = surface;
    surface_factory = std::move(factory);
    if (!surface) {
        window_backend->instance = VK_NULL_HANDLE;
        return fatal(RendererStage::Surface, VK_ERROR_SURFACE_LOST_KHR,
                     "initialize called with a null VkSurfaceKHR");
    }
    RendererResult result = build_device_stack();
    if (result.failed())
        return fail_initialize(std::move(result));
    // The warm-up reads the committed generation, the frame backend and the default texture, so it
    // has to wait for a complete stack.
    if (result.ok())
        warm_up_pipelines();
    return result;
}

// A failed submit leaves pipeline_warm_up null and is merely logged; initialization still
// succeeds.
void VulkanRenderer::warm_up_pipelines() {
    const VulkanWindowBackend& backend = *window_backend;
    const PipelineWarmUp::Device device{backend.device,
                                        backend.physicalDevice,
                                        backend.queue,
                                        frame_backend.get(),
                                        default_texture.descriptorPool(),
                                        descriptor_set_layout,
                                        backend.multiDrawIndirect};
    std::string error;
    pipeline_warm_up = PipelineWarmUp::submit(device, backend.generation,
                                              default_texture.descriptorSet(), error);
    if (!pipeline_warm_up)
        Debug::stream(Debug::Channel::Vulkan)
            << "[vulkan] No pipeline warm-up: " << error << std::endl;
}

// The warm-up object is kept until the completed serial shows that its work is done. Afterwards
// the pointer is null and further calls do nothing.
void VulkanRenderer::release_finished_warm_up(std::uint64_t completedSerial) {
    if (pipeline_warm_up && pipeline_warm_up->finished(completedSerial))
        pipeline_warm_up.reset();
}

RendererResult VulkanRenderer::fail_initialize(RendererResult result) {
    // Saved first because cleanup sets the backend's instance to null.
    const VkInstance instance = window_backend->instance;
    cleanup();
    // Nothing can be built again while the GPU still runs the work of the
    // stack that failed.
    if (gpu_teardown_pending_)
        result.kind = RendererResultKind::FatalFailure;
    // Replaces the Unbuilt state that a completed cleanup leaves behind, and returns without
    // asking for another surface.
    if (result.kind == RendererResultKind::FatalFailure) {
        lifecycle = Lifecycle::Failed;
        return result;
    }
    lifecycle = Lifecycle::Unbuilt;
    // Without a factory the backend keeps its null instance and surface, and build_device_stack
    // would answer with a fatal error.
    if (instance && surface_factory) {
        // A fresh surface, so that a later attempt can build again.
        window_backend->instance = instance;
        window_backend->surface = surface_factory(instance);
        if (!window_backend->surface)
            return failure(RendererResultKind::RetryableFailure, RendererStage::Surface,
                           VK_ERROR_SURFACE_LOST_KHR,
                           "failed to reacquire the surface for a later initialization retry");
    }
    return result;
}

// Does not undo its own work: on failure the objects made so far stay in the members, and the
// caller must run the cleanup, as initialize does through fail_initialize.
RendererResult VulkanRenderer::build_device_stack() {
    VulkanWindowBackend& backend = *window_backend;
    if (!backend.instance || !backend.surface)
        return fatal(RendererStage::Surface, VK_ERROR_SURFACE_LOST_KHR,
                     "device stack requires a valid instance and owned surface");
    // Checked before any device work, so a window of size 0x0 defers with nothing to undo;
    // instance and surface stay stored for a later attempt.
    if (width < 1 || height < 1)
        return {RendererResultKind::Deferred, RendererStage::Swapchain, VK_SUCCESS,
                "waiting for a non-zero surface extent"};
    // Held in an optional so that the timed section can end before the function does. The
    // swapchain build falls between the "device" and "resources" sections.
    std::optional<ProfileScope> step(std::in_place, "renderer", "device");
    if (!select_physical_device())
        return fatal(RendererStage::Device, VK_ERROR_FEATURE_NOT_PRESENT,
                     selection_error.empty()
                         ? "UnsupportedDevice: Vulkan 1.3, synchronization2, timeline semaphores, "
                           "present-id and present-wait are required"
                         : selection_error);
    if (!create_logical_device())
        return fatal(RendererStage::Device, VK_ERROR_INITIALIZATION_FAILED,
                     "failed to create the logical device");
    // Presentation support depends on the queue family and the surface together, so it is asked
    // once both are known. A failed query can be retried, a plain "no" is fatal.
    VkBool32 presents = VK_FALSE;
    const VkResult support = vkGetPhysicalDeviceSurfaceSupportKHR(
        backend.physicalDevice, backend.queueFamilyIndex, backend.surface, &presents);
    if (support != VK_SUCCESS)
        return failure(RendererResultKind::RetryableFailure, RendererStage::Surface, support,
                       "failed to query presentation support");
    if (!presents)
        return fatal(RendererStage::Surface, VK_ERROR_FEATURE_NOT_PRESENT,
                     "selected device cannot present to the provided surface");
    Debug::stream(Debug::Channel::Vulkan)
        << "[vulkan] Surface present support confirmed" << std::endl;

    step.reset();
    // Built in a local and handed over only if the build did not fail, so a failed attempt does
    // not replace the backend's generation.
    SwapchainGeneration generation;
    bool retired = false;
    bool reused = false;
    RendererResult built = build_swapchain_generation(generation, nullptr, retired, reused);
    if (built.failed())
        return built;
    backend.commitGeneration(std::move(generation));
    swapchain_committed();
    // Read from the backend because the local generation has been moved from.
    physical_width = backend.generation.extent.width;
    physical_height = backend.generation.extent.height;
    step.emplace("renderer", "resources");
    RendererResult resources = build_device_resources(backend.generation);
    step.reset();
    if (!resources.ok())
        return resources;
    // Set after the last resource is built, so Ready implies that the whole stack exists.
    lifecycle = Lifecycle::Ready;
    Debug::stream(Debug::Channel::Vulkan)
        << "[vulkan] VulkanRenderer initialized successfully surface=" << physical_width << "x"
        << physical_height << " render=" << render_width << "x" << render_height << std::endl;
    return RendererResult::success(RendererStage::Frames);
}

// Every failure here is fatal, and the members built before it are left for cleanup. The order
// matters: the frame backend comes before the particles that use it, and the mesh allocator before
// the uploads.
RendererResult VulkanRenderer::build_device_resources(const SwapchainGeneration& generation) {
    VulkanWindowBackend& backend = *window_backend;
    // Without assets there is no shader pool, and lighting is then initialized with a null one.
    // The pool is tied to this generation's render pass, layout and sample count.
    if (assets)
        shader_pool =
            std::make_unique<vk::ShaderPool>(*assets, backend.device, generation.renderPass,
                                             generation.pipelineLayout, generation.sampleCount);
    const VkResult frames =
        frame_backend->initialize(backend.device, backend.queueFamilyIndex, framesInFlight);
    if (frames != VK_SUCCESS) {
        std::cerr << "Failed to create frame resources. VkResult=" << frames << '\n';
        return fatal(RendererStage::Frames, frames, "failed to create frame resources");
    }
    if (!build_texture_resources())
        return fatal(RendererStage::Frames, VK_ERROR_INITIALIZATION_FAILED,
                     "failed to create default texture resources");
    mesh_allocator = std::make_unique<MeshBufferAllocator>();
    if (!mesh_allocator->initialize(backend.device, backend.physicalDevice,
                                    backend.queueFamilyIndex, meshVertexBytes, meshIndexBytes)) {
        std::cerr << "Failed to initialize mesh buffer allocator\n";
        return fatal(RendererStage::Frames, VK_ERROR_INITIALIZATION_FAILED,
                     "failed to initialize mesh allocation");
    }
    mesh_uploads = std::make_unique<MeshUploadManager>();
    // The upload manager gets a raw pointer to the allocator, which is why
    // release_device_resources shuts the uploads down first.
    if (!mesh_uploads->initialize(backend.device, backend.physicalDevice, mesh_allocator.get(),
                                  framesInFlight, stagingVertexBytes, stagingIndexBytes)) {
        std::cerr << "Failed to initialize mesh upload manager\n";
        return fatal(RendererStage::Frames, VK_ERROR_INITIALIZATION_FAILED,
                     "failed to initialize mesh uploads");
    }
    draw_data.initialize(backend.device, backend.physicalDevice);
    make_particle_backend();
    // A missing particle factory leaves the pointer null and ends in the same fatal error as a
    // failed initialize: the renderer does not start without particles.
    if (!particle_backend || !particle_backend->initialize(
                                 backend.device, backend.physicalDevice, backend.queue,
                                 *frame_backend, assets, particle_config.capacity,
                                 generation.renderPass, VK_NULL_HANDLE, generation.sampleCount)) {
        std::cerr << "Failed to initialize particle backend (capacity=" << particle_config.capacity
                  << ")\n";
        return fatal(RendererStage::Frames, VK_ERROR_INITIALIZATION_FAILED,
                     "failed to initialize particles");
    }
    // Comes after the shader pool, which lighting takes. It returns no result, so lighting cannot
    // make the bring-up fail.
    if (scene_lighting_enabled)
        initialize_lighting_resources();
    return RendererResult::success(RendererStage::Frames);
}

void VulkanRenderer::make_particle_backend() {
    if (const auto& factory = EffectBackendFactory::installed().particles)
        particle_backend = factory();
    // Most windows never show a particle: their first frame does not wait
    // for the particle pipelines.
    if (particle_backend)
        particle_backend->deferPipelines();
}

// With no device it just drops the surface and the instance. With one, a timed-out wait returns
// early and leaves everything in place, the lifecycle included, until a later call finds the GPU
// done.
void VulkanRenderer::cleanup() {
    if (window_backend->device) {
        if (!recovering && !gpu_finished_before_teardown()) {
            gpu_teardown_pending_ = true;
            return;
        }
        if (recovering)
            // A lost device answers at once; a loss reported by one call
            // while the queue still runs must not free objects in use.
            frame_backend->wait(window_backend->device, frame_backend->lastSubmittedSerial,
                                teardownWaitNs);
        gpu_teardown_pending_ = false;
        // Resources go before the device that made them, and the surface goes last, after the
        // swapchain that presents to it.
        release_device_resources();
        window_backend->destroyDevice();
    }
    window_backend->destroySurface();
    window_backend->instance = VK_NULL_HANDLE;
    lifecycle = Lifecycle::Unbuilt;
}

// Takes the surface out first so that cleanup finds none to destroy. A non-null return hands
// ownership to the caller.
VkSurfaceKHR VulkanRenderer::cleanup_keeping_surface() {
    const VkSurfaceKHR surface = std::exchange(window_backend->surface, VK_NULL_HANDLE);
    cleanup();
    if (gpu_teardown_pending_) {
        // The swapchain stays until the GPU is done with it, and so does the
        // surface it presents to: no later renderer may take it.
        window_backend->surface = surface;
        return VK_NULL_HANDLE;
    }
    return surface;
}

// Returns false just for a GPU timeout; other errors are reported and teardown goes on.
bool VulkanRenderer::gpu_finished_before_teardown() {
    // The first attempt waits up to five seconds. If it times out, cleanup sets the pending flag,
    // and later attempts poll with a timeout of 0 instead of stalling the caller again.
    const std::uint64_t timeoutNs = gpu_teardown_pending_ ? 0 : teardownWaitNs;
    const VkResult gpu =
        frame_backend->wait(window_backend->device, frame_backend->lastSubmittedSerial, timeoutNs);
    if (gpu == VK_TIMEOUT) {
        // Printed on the first timeout; repeated polls stay quiet.
        if (!gpu_teardown_pending_)
            std::cerr << "Warning: the GPU has not finished this renderer's work; its device "
                         "stays until it has\n";
        return false;
    }
    if (gpu != VK_SUCCESS)
        std::cerr << "Warning: final renderer shutdown wait failed with result: " << gpu << '\n';
    // A present the display never completes (one unplugged, say) does not
    // keep the device: its submissions are done.
    const VkResult present = window_backend->waitForLastPresent(teardownWaitNs);
    // An out-of-date swapchain is a normal end for a window that changed or closed, so it gives no
    // warning.
    if (present != VK_SUCCESS && present != VK_ERROR_OUT_OF_DATE_KHR)
        std::cerr << "Warning: final present wait failed with result: " << present << '\n';
    return true;
}

// Expects the caller to have waited for the GPU. Users are released before what they use, and
// backends that are shut down but not reset remain as objects for a later device.
void VulkanRenderer::release_device_resources() {
    const VkDevice device = window_backend->device;
    // Queued draws and the overlay name objects of this device.
    draw_queue.clear();
    // Its descriptor pool and frame backend are still alive here; both are released further down.
    pipeline_warm_up.reset();
    presentation_overlay_model.reset();
    if (particle_backend) {
        particle_backend->shutdown();
        particle_backend.reset();
    }
    if (post_fx_backend)
        post_fx_backend->shutdown(*this);
    if (mesh_uploads)
        mesh_uploads->shutdown();
    if (mesh_allocator)
        mesh_allocator->shutdown();
    mesh_uploads.reset();
    mesh_allocator.reset();
    draw_data.shutdown();
    if (offscreen_backend) {
        // Finished submissions are collected and the rest discarded while the frame backend still
        // works, before the passes they used are destroyed.
        offscreen_backend->collectSubmissions(*frame_backend, device);
        offscreen_backend->discardSubmissions(*frame_backend);
        offscreen_backend->destroyPassCache(*this);
    }
    if (shader_pool) {
        shader_pool->cleanup();
        shader_pool.reset();
    }
    // Drops the built-in pipelines and their layout ahead of the set layout destroyed below.
    window_backend->generation.reset();
    // A later device builds lighting again only when it is still asked for.
    lighting.clear();
    release_texture_resources();
    if (offscreen_backend)
        offscreen_backend->shutdown(device);
    if (descriptor_set_layout)
        vkDestroyDescriptorSetLayout(device, descriptor_set_layout, nullptr);
    // create_pipeline_layout makes a new set layout only when this is null; an old handle would be
    // carried over to the next device.
    descriptor_set_layout = VK_NULL_HANDLE;
    // Comes after the steps above that still take the frame backend.
    frame_backend->shutdown();
    suspended_generation.reset();
    raw_device_lost = false;
    presentation_suspended = false;
}

} // namespace Vorel
