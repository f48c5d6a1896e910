#pragma once

#include "renderer/DefaultTexture.h"
#include "renderer/FontCache.h"
#include "renderer/OffscreenBackend.h"
#include "renderer/ParticleSystem.h"
#include "renderer/PostFxBackend.h"
#include "renderer/RendererResult.h"
#include "renderer/SwapchainGeneration.h"
#include "renderer/TexturePool.h"
#include "renderer/VulkanFrameBackend.h"
#include "renderer/VulkanWindowBackend.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vk {
class ShaderPool;
class Texture;
} // namespace vk

namespace vkr {
class Font;
}

namespace Vorel {

class Assets;
class MeshBufferAllocator;
class MeshUploadManager;
struct VulkanDeviceCandidate;

// The GPU renderer of one window: chooses a GPU for its surface, brings up
// the device stack on a borrowed instance, builds swapchain generations with
// their render pass and pipelines, and owns the mesh buffers and the effect
// backends. Process thread only; it takes no locks and starts no threads.
class VulkanRenderer {
public:
    // Makes a fresh surface on the instance after surface or device loss.
    using SurfaceFactory = std::function<VkSurfaceKHR(VkInstance)>;
    enum class Lifecycle : std::int32_t { Unbuilt = 0, NeedsSwapchain = 1, Ready = 2, Failed = 3 };

    VulkanRenderer();
    ~VulkanRenderer();
    VulkanRenderer(const VulkanRenderer&) = delete;
    VulkanRenderer& operator=(const VulkanRenderer&) = delete;

    // Bring-up and teardown.
    static VkInstance create_default_instance(const std::vector<const char*>& extensions);
    RendererResult initialize(VkInstance instance, VkSurfaceKHR surface, SurfaceFactory factory,
                              int width, int height, int msaaSamples, VkPhysicalDevice preselected,
                              const char* selectionLabel);
    RendererResult build_device_stack();
    bool create_logical_device();
    // Orderly teardown; safe to call again.
    void cleanup();

    // The choice of GPU.
    bool select_physical_device();
    bool check_device_extension_support(VkPhysicalDevice device) const;
    bool is_device_suitable(VkPhysicalDevice device) const;

    // Swapchain generations.
    RendererResult build_swapchain_generation(SwapchainGeneration& generation,
                                              const SwapchainGeneration* old,
                                              bool& oldSwapchainRetired, bool& renderPassReused);
    bool create_window_swapchain(SwapchainGeneration& generation, VkSwapchainKHR oldSwapchain,
                                 bool& oldSwapchainRetired);
    VkSurfaceFormatKHR
    choose_swap_surface_format(const std::vector<VkSurfaceFormatKHR>& formats) const;
    VkPresentModeKHR choose_swap_present_mode(const std::vector<VkPresentModeKHR>& modes) const;
    VkExtent2D choose_swap_extent(const VkSurfaceCapabilitiesKHR& capabilities) const;
    bool create_window_image_views(SwapchainGeneration& generation);
    VkSampleCountFlagBits get_max_usable_sample_count() const;
    bool create_window_msaa_resources(SwapchainGeneration& generation, int requestedSamples);
    // A null render pass means the generation's own.
    bool create_framebuffers(SwapchainGeneration& generation, VkRenderPass renderPass);
    bool create_presentation_sync_objects(SwapchainGeneration& generation);

    // Render pass and built-in pipelines of a generation.
    bool create_render_pass(SwapchainGeneration& generation);
    bool create_graphics_pipeline(SwapchainGeneration& generation);

    // Throws std::runtime_error when no memory type fits.
    std::uint32_t find_memory_type(std::uint32_t typeFilter,
                                   VkMemoryPropertyFlags properties) const;
    bool can_render() const;
    VkFormat get_color_format() const;
    std::uint32_t get_physical_width() const { return physical_width; }
    std::uint32_t get_physical_height() const { return physical_height; }
    void set_render_size(int width, int height);
    // Asks for another sample count; the next swapchain rebuild applies it.
    void set_msaa_sample_count(VkSampleCountFlagBits samples);
    void set_clear_color(float r, float g, float b, float a);
    // Ignored once a device exists.
    void set_particle_system_config(const ParticleSystemConfig& config);
    bool check_validation_layer_support() const;

    // Textures and fonts.
    // (Re)creates the texture descriptor pool and the white default texture;
    // failures write "<context>: <reason>" to standard error.
    bool create_default_texture_resources(const char* context);
    void destroy_default_texture_resources();
    // The font of a name (asset, regular file or Fontconfig name), loaded on
    // first use and shared with its users; null when nothing resolves.
    std::shared_ptr<vkr::Font> ensure_font(const std::string& name);
    // At least 1; every cached font rasterises at it.
    void set_font_raster_scale(float scale);
    void update_cached_font_scales(int bufferScale);
    // Copies level 0 of a shader-readable texture as tightly packed RGBA8 rows.
    bool read_texture_rgba(const vk::Texture& texture, int width, int height,
                           std::vector<std::uint8_t>& out);

    // True while the window's particles need another frame at that engine time.
    bool particlesNeedFrame(double time) const;
    // Marks where this frame's scene draws end and its UI draws begin.
    void mark_post_fx_ui_boundary();

    std::unique_ptr<VulkanWindowBackend> window_backend;
    std::unique_ptr<VulkanFrameBackend> frame_backend;
    std::uint32_t physical_width = 0;
    std::uint32_t physical_height = 0;
    int buffer_scale = 1;
    float fractional_scale = 1.0f;
    bool recreation_suspended = false;
    bool force_swapchain_recreation = false;
    bool transparent_surface = true;
    int width = 0;
    int height = 0;
    int render_width = 0;
    int render_height = 0;
    int requested_msaa_samples = 0;
    std::array<float, 4> clear_color{0.0f, 0.0f, 0.0f, 0.0f};
    // Engine seconds of the frame, pushed to the shaders with every draw.
    float shaderTime = 0.0f;
    // Shared by every generation's pipeline layout and every texture's descriptor set.
    VkDescriptorSetLayout descriptor_set_layout = VK_NULL_HANDLE;
    // Made with the first device when an asset store is set; kept across
    // device recovery (cleaned, then rebound), so handles into it stay valid.
    std::unique_ptr<vk::TexturePool> texturePool;
    vk::DefaultTexture default_texture;
    // Outlives recovery with the pool; fonts re-upload their atlases.
    vkr::FontCache font_cache;
    std::unique_ptr<vk::ShaderPool> shader_pool;
    // Borrowed; shaders and particles read assets through it.
    Assets* assets = nullptr;
    std::unique_ptr<MeshBufferAllocator> mesh_allocator;
    std::unique_ptr<MeshUploadManager> mesh_uploads;
    std::unique_ptr<ParticleSystem> particle_backend;
    ParticleSystemConfig particle_config;
    bool recovering = false;
    VkPhysicalDevice preselected_device = VK_NULL_HANDLE;
    // Binds every later choice of this renderer to the GPU it chose first.
    std::optional<std::array<std::uint8_t, VK_UUID_SIZE>> selected_device_uuid;
    std::string selection_policy = "native";
    std::string selection_error;
    Lifecycle lifecycle = Lifecycle::Unbuilt;
    SurfaceFactory surface_factory;
    bool raw_output = false;
    bool raw_device_lost = false;
    bool presentation_suspended = false;
    std::unique_ptr<SwapchainGeneration> suspended_generation;
    std::unique_ptr<OffscreenBackend> offscreen_backend;
    std::unique_ptr<PostFxBackend> post_fx_backend;

private:
    VkPhysicalDevice raw_output_gpu() const;
    void log_selection(const std::vector<VulkanDeviceCandidate>& candidates,
                       const VulkanDeviceCandidate* selected) const;
    RendererResult fail_initialize(RendererResult result);
    RendererResult build_device_resources(const SwapchainGeneration& generation);
    bool build_texture_resources();
    void release_texture_resources();
    void wait_for_gpu_before_teardown();
    void release_device_resources();
    bool load_builtin_shader(const char* assetPath, std::span<const std::uint8_t> builtin,
                             const char* failure, VkShaderModule& module) const;
    bool create_pipeline_layout(SwapchainGeneration& generation);
    bool create_builtin_pipelines(SwapchainGeneration& generation,
                                  const std::array<VkShaderModule, 3>& modules);
    // A 2D attachment image of the generation's extent and sample count.
    static VkImageCreateInfo attachment_image_info(const SwapchainGeneration& generation,
                                                   VkFormat format, VkImageUsageFlags usage);
    // An image with bound device-local memory and a view; each failure writes its line.
    struct AttachmentFailures {
        const char* image;
        const char* memory;
        const char* view;
    };
    bool create_attachment(const VkImageCreateInfo& image, VkImageAspectFlags aspect,
                           const AttachmentFailures& failures, VkImage& outImage,
                           VkDeviceMemory& outMemory, VkImageView& outView);
};

} // namespace Vorel
