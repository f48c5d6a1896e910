#pragma once

#include "app/AABB.h"
#include "renderer/DefaultTexture.h"
#include "renderer/DrawPass.h"
#include "renderer/DrawQueue.h"
#include "renderer/DrawDataBuffers.h"
#include "renderer/DrawRecorder.h"
#include "renderer/FontCache.h"
#include "renderer/LightingResources.h"
#include "renderer/MeshUploadManager.h"
#include "renderer/OffscreenBackend.h"
#include "renderer/ParticleSystem.h"
#include "renderer/PostFxBackend.h"
#include "renderer/RendererResult.h"
#include "renderer/SceneLighting.h"
#include "renderer/ShaderHandle.h"
#include "renderer/SwapchainGeneration.h"
#include "renderer/TextureHandle.h"
#include "renderer/TexturePool.h"
#include "renderer/VulkanFrameBackend.h"
#include "renderer/VulkanWindowBackend.h"

#include <vulkan/vulkan_core.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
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
class PipelineWarmUp;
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
    // Orderly teardown; safe to call again. It waits up to the teardown
    // bound for the GPU to finish this renderer's work; when the GPU has not,
    // nothing is released (freeing what the GPU still uses, or the device,
    // would wait for it without end) and gpu_teardown_pending() holds, until
    // a later call finds the work done without waiting again.
    void cleanup();
    bool gpu_teardown_pending() const { return gpu_teardown_pending_; }
    // The same teardown, but the surface is handed to the caller instead of
    // destroyed (null when there is none): a later renderer may present to
    // it once this one's swapchain is gone.
    VkSurfaceKHR cleanup_keeping_surface();

    // The frame loop: draws the queued draws and presents them. Repairs the
    // swapchain, the surface or the device itself when they need it, and
    // then answers with that repair's result.
    RendererResult render();
    // True unless the last render() answered a presented frame (a repair of
    // the swapchain, the surface or the device presented nothing): that
    // frame's content must be drawn again in a new pass and presented.
    bool redraw_needed() const { return redraw_needed_; }

    // Presentation lifecycle.
    RendererResult recreate_swapchain();
    RendererResult suspend_presentation();
    RendererResult resume_presentation(int width, int height);
    void resize(int width, int height);
    void resize_surface(int width, int height);
    void update_scale(int bufferScale, float fractionalScale);
    RendererResult handle_device_lost();
    // Swapchains built since the renderer was made: size and scale changes
    // rebuild at the next frame, once however many came before it.
    std::uint64_t swapchains_built() const { return swapchains_built_; }

    // The draw queue. Draws are queued only through a pass, which starts
    // by dropping what an earlier pass queued that no frame recorded; the
    // draws of a pass are recorded by the next frame.
    [[nodiscard]] DrawPass begin_draw_pass();
    // Scene lighting. The switch counts only before the device exists; the
    // resources are (re)built with the device and with every new shader pool.
    using LightingPass = vkr::LightingPass;
    // The base texture (set 0), the normal map (set 1) and three material
    // textures (sets 2 to 4).
    using LitTextures = std::array<vk::TextureHandle, 5>;
    void set_scene_lighting_enabled(bool enabled);
    void initialize_lighting_resources();

    // A model drawn last in every frame, the transform mapping it into
    // physical pixels; a null model removes it.
    void set_presentation_overlay(std::shared_ptr<vkr::Model> model, const glm::mat4& transform);
    // Records the overlay after the frame's other draws.
    void record_presentation_overlay(DrawRecorder& recorder);
    // Records the frame for the swapchain image; the mesh uploads it records
    // go to `uploads`, undone unless committed with the frame's submission.
    bool record_command_buffer(VkCommandBuffer commandBuffer, std::uint32_t imageIndex,
                               RecordedMeshUploads& uploads);
    // Draws the queued draws into a colour render target of the swapchain's
    // format in a one-shot submission, finished when it returns; the queue
    // stays, its stacks are emptied. The clear colour is used as given. A
    // size other than the target's is refused (false, nothing drawn).
    bool render_element_to_texture(vk::Texture& target, int width, int height,
                                   const glm::vec4& clearColour, const glm::mat4& mvp);
    // Mid-frame offscreen rendering: the queued state is set aside (the queue
    // starts empty) and put back afterwards, releasing what was queued since.
    DrawQueue take_draw_state();
    void restore_draw_state(DrawQueue saved);
    glm::mat4 getLogicalToNDCTransform() const;
    VkExtent2D get_render_extent() const;
    bool uses_scaled_render_target() const;

    // How the frame's draws are recorded, for post-processing to record them
    // into its own render passes as this renderer does into its own.
    DrawRecorder::Target recorder_target(VkCommandBuffer commandBuffer, const VkRect2D& full,
                                         bool missingPipelineIsMain) const;
    DrawRecorder::FrameConstants frame_constants() const;
    DrawRecorder::DescriptorSets descriptor_sets_for(const PendingDraw& draw,
                                                     const DrawParameters* parameters) const;
    // Records a draw of the queue with its descriptor sets and parameters.
    void record_queued_draw(DrawRecorder& recorder, const PendingDraw& draw) const;
    // The per-draw buffer of one recording with a place for `draws` draws;
    // empty when none can be made. Taken once per recording: a take frees
    // what an earlier take of an unsubmitted recording held.
    DrawDataBuffers::Region take_draw_data(std::size_t draws);

    // Copies of the next presented frame, collected asynchronously.
    bool request_swapchain_capture();
    bool poll_swapchain_capture(std::vector<std::uint8_t>& pixels, int& width, int& height);
    bool supports_swapchain_capture() const;
    std::string take_swapchain_capture_error();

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
    // The first depth/stencil format the GPU can attach; undefined when none.
    VkFormat choose_depth_stencil_format() const;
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
    // True when the colour changed: only the next drawn frame shows it.
    bool set_clear_color(float r, float g, float b, float a);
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

    // The engine time (seconds) the next frame is drawn at.
    void setFrameTime(double seconds);
    // True while the window's particles need another frame at that engine time.
    bool particlesNeedFrame(double time) const;
    // Forwarded to the particle backend; dropped by a window without one.
    void submitParticleEmitter(const ParticleEmitterSubmission& submission);
    // Draws world particles with this matrix instead of the logical-to-NDC
    // one, and moves them as the origin moves; nothing without a backend.
    void setParticleWorldToNdc(const glm::mat4& worldToNdc, const Point& origin);
    // Marks where this frame's scene draws end and its UI draws begin.
    void mark_post_fx_ui_boundary();
    // Post-processing is on with at least one pass on.
    bool has_active_post_fx() const;
    // Post-processing settings, handed to the post-processing backend.
    void set_post_fx_config(const PostFxConfig& config);
    void set_post_fx_enabled(bool enabled);
    void set_post_fx_pass_enabled(const std::string& passId, bool enabled);
    void set_post_fx_param(const std::string& passId, const std::string& name,
                           const PostFxParamValue& value);
    void patch_post_fx_params(const std::string& passId, const PostFxParams& values);
    void clear_post_fx();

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
    // The same in full precision: a float steps by whole seconds after some
    // months, which would stall the particles' simulation.
    double frameTime = 0.0;
    // Shared by every generation's pipeline layout and every texture's descriptor set.
    VkDescriptorSetLayout descriptor_set_layout = VK_NULL_HANDLE;
    // Made with the first device when an asset store is set; kept across
    // device recovery (cleaned, then rebound), so handles into it stay valid.
    std::unique_ptr<vk::TexturePool> texturePool;
    vk::DefaultTexture default_texture;
    bool scene_lighting_enabled = false;
    vk::LightingResources lighting;
    // Outlives recovery with the pool; fonts re-upload their atlases.
    vkr::FontCache font_cache;
    std::unique_ptr<vk::ShaderPool> shader_pool;
    // Borrowed; shaders and particles read assets through it.
    Assets* assets = nullptr;
    std::unique_ptr<MeshBufferAllocator> mesh_allocator;
    std::unique_ptr<MeshUploadManager> mesh_uploads;
    // The matrices and indirect commands of the main pipeline's draws.
    DrawDataBuffers draw_data;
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
    std::unique_ptr<PipelineWarmUp> pipeline_warm_up;
    std::unique_ptr<OffscreenBackend> offscreen_backend;
    std::unique_ptr<PostFxBackend> post_fx_backend;
    DrawQueue draw_queue;
    // Pushed as user0 and user1 by draws that bring none.
    std::array<glm::vec4, 2> default_shader_params{};
    bool logical_to_ndc_override = false;
    glm::mat4 logical_to_ndc_override_matrix{1.0f};
    std::shared_ptr<vkr::Model> presentation_overlay_model;
    glm::mat4 presentation_overlay_transform{1.0f};

private:
    friend class DrawPass;
    bool gpu_teardown_pending_ = false;
    // The next place of the pass for a draw through the main pipeline without
    // parameters, which the caller fills (DrawQueue::keepDraw).
    DrawQueue::KeptDraw keep_draw(DrawTicket& ticket);
    // Queues the mesh, keeping it alive until the draw is recorded (the
    // reference moves into the queue); nothing for a null mesh. Draws through
    // the main pipeline carry a tint for the vertex colours.
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
              const glm::vec4& tint = glm::vec4(1.0f));
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
              const vk::ShaderHandle& shader);
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
              const glm::vec4& user0, const glm::vec4& user1,
              const glm::vec4& tint = glm::vec4(1.0f));
    void draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
              const glm::vec4& user0, const glm::vec4& user1, const vk::ShaderHandle& shader);
    // Queues one pass of a lit draw: `a` goes to the shaders' extra
    // parameter, `b` and `c` to the user parameters, `d`'s x, y, z after the
    // frame time. The pipeline is `shader`'s when it has one, else the
    // lighting shader of the pass; without either nothing is queued.
    void drawLit(const glm::mat4& mvp, const std::shared_ptr<vkr::Model>& model,
                 const LitTextures& textures, const glm::vec4& a, const glm::vec4& b,
                 const glm::vec4& c, const glm::vec4& d, LightingPass pass,
                 const vk::ShaderHandle* shader);
    // Clips the draws queued until the matching pop to the pixels covering
    // `bounds` under `transform` (and to the enclosing clip rectangles).
    void push_scissor(const AABB& bounds, const glm::mat4& transform);
    void pop_scissor();
    // Opens a mask level: draws queued until the matching end appear only
    // where the shape's alpha (texture times vertex times tint) exceeds the
    // cut-off, and inside every enclosing mask. False at the deepest level
    // (254) or without a shape. The end replays the shape exactly as opened.
    bool begin_alpha_mask_scope(const glm::mat4& mvp, const std::shared_ptr<vkr::Model>& shape,
                                const vk::TextureHandle& texture, float alphaCutoff,
                                const glm::vec4& tint = glm::vec4(1.0f));
    void end_alpha_mask_scope();

    bool redraw_needed_ = true;

    static RendererResult raw_device_lost_result();
    RendererResult render_gated();
    // Rebuilds for the size and scale changes since the last build.
    RendererResult catch_up_with_surface();
    void swapchain_committed();
    RendererResult render_frame();
    void reclaim_completed_work();
    RendererResult acquisition_outcome(VkResult acquired);
    RendererResult surface_lost_outcome();
    RendererResult record_submit_present(std::uint32_t imageIndex, bool suboptimal);
    // Records and submits the current frame; false when it could not be
    // recorded. The mesh uploads it recorded count only when the submission
    // was accepted.
    bool record_and_submit(std::uint32_t imageIndex, std::uint64_t& serial, VkResult& submitted);
    void abandon_unsubmitted_frame();
    void abandon_acquired_image(bool fenceWasReset);
    RendererResult present(std::uint32_t imageIndex, bool suboptimal);
    RendererResult advance_frame();
    std::uint64_t presentation_wait_ns() const;
    RendererResult rebuild_swapchain();
    void release_render_pass_resources();
    RendererResult rebuild_render_pass_resources();
    void latch_raw_device_loss();
    void park_render_pass();
    RendererResult recover_device();
    // The overlay and the post-processing composite quad when asked for.
    RecordedMeshUploads record_mesh_uploads(VkCommandBuffer commandBuffer, bool withOverlay,
                                            bool withCompositeQuad = false);
    // False when no per-draw buffer could be had; nothing is then recorded.
    bool record_main_pass(VkCommandBuffer commandBuffer, std::uint32_t imageIndex);
    void record_queued_draws(DrawRecorder& recorder, const VkRect2D& full);
    void record_particles(DrawRecorder& recorder, const VkRect2D& full, ParticleChannel channel);
    bool record_offscreen(VkCommandBuffer commandBuffer, VkImage target, int width, int height,
                          const glm::vec4& clearColour, const glm::mat4& mvp,
                          RecordedMeshUploads& uploads);
    bool submit_offscreen(VkCommandBuffer commandBuffer, RecordedMeshUploads& uploads);
    void queue_draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model,
                    vk::TextureHandle&& texture, VkPipeline pipeline,
                    const std::array<glm::vec4, 2>* params, const glm::vec4& tint = glm::vec4(1.0f));
    // The current pool's pipeline for the shader's key; the main pipeline
    // when it has none or cannot be built.
    VkPipeline resolve_pipeline(const vk::ShaderHandle& shader);
    // Null when the pass has no pipeline to draw with.
    VkPipeline lit_pipeline(LightingPass pass, const vk::ShaderHandle* shader);

    // Reused from frame to frame.
    std::vector<MeshUploadManager::UploadRequest> upload_requests;
    VkPhysicalDevice raw_output_gpu() const;
    void log_selection(const std::vector<VulkanDeviceCandidate>& candidates,
                       const VulkanDeviceCandidate* selected) const;
    RendererResult fail_initialize(RendererResult result);
    RendererResult build_device_resources(const SwapchainGeneration& generation);
    // The installed factory's particles, whose pipelines wait for their first use.
    void make_particle_backend();
    bool build_texture_resources();
    void release_texture_resources();
    // Whether the GPU has finished the work submitted and presented, waiting
    // up to the teardown bound (only looking once it was found unfinished).
    bool gpu_finished_before_teardown();
    void release_device_resources();
    // Has the driver compile the built-in pipelines before the first frame
    // needs them; a failure only loses the head start.
    void warm_up_pipelines();
    // Lets the warm-up's target go once its draws are done.
    void release_finished_warm_up(std::uint64_t completedSerial);
    bool load_builtin_shader(const char* assetPath, std::span<const std::uint8_t> builtin,
                             VkShaderStageFlagBits stage, const char* failure,
                             VkShaderModule& module) const;
    bool create_pipeline_layout(SwapchainGeneration& generation);
    // The modules: the per-draw vertex program, the fragment and mask fragment programs.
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

    // The surface's size or scale changed since the committed swapchain.
    bool swapchain_outdated_ = false;
    std::uint64_t swapchains_built_ = 0;
    // The logical-to-device matrix without an override, for the render size
    // it was made for: every draw asks, and it follows only that size.
    mutable glm::mat4 logical_to_ndc_{1.0f};
    mutable std::pair<int, int> logical_to_ndc_size_{-1, -1};
};

} // namespace Vorel
