/*
 * Creates and tears down the renderer's backends, answers small queries about the device and
 * swapchain, and stores settings that later frames read. Setters change only CPU-side state: a new
 * size or sample count is recorded here, then a backend is marked or a rebuild flag is raised. The
 * window and frame backends exist from construction, whereas the post-processing and particle
 * backends may be null, so calls to them are guarded and otherwise do nothing.
 */
#include "renderer/VulkanRenderer.h"

#include "app/Debug.h"
#include "renderer/EffectBackendFactory.h"
#include "renderer/MeshBufferAllocator.h"
#include "renderer/MeshUploadManager.h"
#include "renderer/PipelineWarmUp.h"
#include "renderer/ShaderPool.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace Vorel {
namespace {

// An empty factory yields null instead of the std::bad_function_call that calling it would throw.
template <class Backend>
std::unique_ptr<Backend> make(const std::function<std::unique_ptr<Backend>()>& factory) {
    return factory ? factory() : nullptr;
}

} // namespace

VulkanRenderer::VulkanRenderer()
    : window_backend(std::make_unique<VulkanWindowBackend>())
    , frame_backend(std::make_unique<VulkanFrameBackend>()) {
    const EffectBackendFactory& effects = EffectBackendFactory::installed();
    offscreen_backend = make(effects.offscreen);
    post_fx_backend = make(effects.postFx);
}

VulkanRenderer::~VulkanRenderer() {
    cleanup();
    // Before the offscreen backend its render targets tell about.
    texturePool.reset();
}

std::uint32_t VulkanRenderer::find_memory_type(std::uint32_t typeFilter,
                                               VkMemoryPropertyFlags properties) const {
    Debug::stream(Debug::Channel::Vulkan) << "[vulkan] Finding memory type..." << std::endl;
    VkPhysicalDeviceMemoryProperties memory{};
    // Without a GPU the zeroed struct reports no memory types, so the loop is skipped and the call
    // throws.
    if (window_backend->physicalDevice)
        vkGetPhysicalDeviceMemoryProperties(window_backend->physicalDevice, &memory);
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i) {
        // Bit i of the filter stands for memory type i: a filter of 6 (binary 110) admits types 1
        // and 2 only. The type may have more properties than requested, but must have all of them.
        if ((typeFilter & (1u << i)) &&
            (memory.memoryTypes[i].propertyFlags & properties) == properties)
            return i;
    }
    throw std::runtime_error("Failed to find suitable memory type!");
}

bool VulkanRenderer::can_render() const {
    return lifecycle == Lifecycle::Ready && window_backend->device &&
           window_backend->generation.swapchain;
}

VkFormat VulkanRenderer::get_color_format() const {
    return window_backend->generation.colorFormat;
}

void VulkanRenderer::set_render_size(int newWidth, int newHeight) {
    // Clamped before the comparison, so repeated requests for 0 by 0 count as an unchanged 1 by 1.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    if (newWidth == render_width && newHeight == render_height)
        return;
    render_width = newWidth;
    render_height = newHeight;
    if (window_backend->device && post_fx_backend)
        post_fx_backend->markResourcesForPreparation();
}

void VulkanRenderer::set_msaa_sample_count(VkSampleCountFlagBits samples) {
    // The request, not the committed generation: its record must keep
    // describing the objects it owns until a rebuild replaces them.
    const int requested = static_cast<int>(samples);
    if (requested == requested_msaa_samples)
        return;
    requested_msaa_samples = requested;
    force_swapchain_recreation = true;
    Debug::stream(Debug::Channel::Vulkan)
        << "[vulkan] MSAA sample count set to " << requested << std::endl;
}

bool VulkanRenderer::set_clear_color(float r, float g, float b, float a) {
    const std::array<float, 4> colour{r, g, b, a};
    // The exchange stores the new colour and returns the previous one, so one expression both
    // updates and detects a change.
    return std::exchange(clear_color, colour) != colour;
}

void VulkanRenderer::set_particle_system_config(const ParticleSystemConfig& config) {
    if (!window_backend->device)
        particle_config = config;
}

bool VulkanRenderer::check_validation_layer_support() const {
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    // The second call fills the array sized from the first call's count.
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (const auto& layer : layers) {
        if (std::strcmp(layer.layerName, "VK_LAYER_KHRONOS_validation") == 0)
            return true;
    }
    return false;
}

void VulkanRenderer::setFrameTime(double seconds) {
    frameTime = seconds;
    shaderTime = static_cast<float>(seconds);
}

bool VulkanRenderer::particlesNeedFrame(double time) const {
    return particle_backend && particle_backend->needsFrame(time);
}

void VulkanRenderer::submitParticleEmitter(const ParticleEmitterSubmission& submission) {
    if (particle_backend)
        particle_backend->submit(submission);
}

void VulkanRenderer::setParticleWorldToNdc(const glm::mat4& worldToNdc, const Point& origin) {
    if (particle_backend)
        particle_backend->setWorldToNdc(worldToNdc, origin);
}

void VulkanRenderer::mark_post_fx_ui_boundary() {
    // The boundary is the number of draws queued so far: after 12 draws it is 12, so indices 0 to
    // 11 lie before it.
    if (post_fx_backend)
        post_fx_backend->setUiBoundary(static_cast<std::int64_t>(draw_queue.draws().size()));
}

} // namespace Vorel
