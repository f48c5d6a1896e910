/*
 * Records one frame into a command buffer in a fixed order: mesh uploads, particle simulation,
 * then either the post-processing path or the plain main pass, and last the capture copy. The main
 * pass replays the draws queued between frames, puts the particles among them and ends with the
 * presentation overlay. Nothing is submitted from here: the frame loop submits the buffer only
 * when record_command_buffer returns true. Textures are looked up through their handles while
 * recording, not when a draw is queued.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/CoordinateTransform.h"
#include "renderer/DrawRecorder.h"
#include "renderer/MeshUploadManager.h"
#include "renderer/SrgbTransfer.h"
#include "renderer/Texture.h"
#include "renderer/VkStructure.h"

#include <iostream>

// Recording a frame: mesh uploads, particle simulation, the main render pass
// with the queued draws, and the capture copy.
namespace Vorel {
// The cached matrix is rebuilt only when the render size differs from the one it was made for. An
// override is returned as it stands and leaves the cache alone, so dropping the override needs no
// rebuild.
glm::mat4 VulkanRenderer::getLogicalToNDCTransform() const {
    if (logical_to_ndc_override)
        return logical_to_ndc_override_matrix;
    const std::pair size(render_width, render_height);
    if (size != logical_to_ndc_size_) {
        logical_to_ndc_ = CoordinateTransform::createLogicalToNDCTransform(
            static_cast<float>(render_width), static_cast<float>(render_height));
        logical_to_ndc_size_ = size;
    }
    return logical_to_ndc_;
}

// Both sides and the scale are raised to at least 1, so the extent is never empty: a size of 0 by
// 600 at scale 2 gives 2 by 1200.
VkExtent2D VulkanRenderer::get_render_extent() const {
    const std::uint32_t scale = std::max(buffer_scale, 1);
    return {scale * static_cast<std::uint32_t>(std::max(render_width, 1)),
            scale * static_cast<std::uint32_t>(std::max(render_height, 1))};
}

// Compares the scaled logical size with what the swapchain really has: 1280 by 720 at scale 2 is
// 2560 by 1440, which differs from a 1920 by 1080 swapchain and gives true.
bool VulkanRenderer::uses_scaled_render_target() const {
    const VkExtent2D render = get_render_extent();
    const VkExtent2D swapchain = window_backend->generation.extent;
    return render.width != swapchain.width || render.height != swapchain.height;
}

// Gathers the models this frame is going to draw and hands them over in one call. It runs before
// any render pass begins, because Vulkan does not allow transfer commands inside one.
RecordedMeshUploads VulkanRenderer::record_mesh_uploads(VkCommandBuffer commandBuffer,
                                                        bool withOverlay, bool withCompositeQuad) {
    if (!mesh_uploads)
        return {};
    // The requests hold raw model pointers and the addresses of their owners inside the queue, so
    // the queue must not change until recordUploads has returned. A model used by three draws is
    // listed three times here.
    upload_requests.clear();
    for (const PendingDraw& draw : draw_queue.draws()) {
        if (draw.model)
            upload_requests.push_back({draw.model, &draw.modelOwner});
    }
    if (withOverlay && presentation_overlay_model)
        upload_requests.push_back({presentation_overlay_model.get(), &presentation_overlay_model});
    if (withCompositeQuad) {
        // Bound by reference because the request stores the address of the owner. A local copy
        // would be gone before recordUploads reads it.
        const auto& quad = post_fx_backend->compositeQuad();
        if (quad)
            upload_requests.push_back({quad.get(), &quad});
    }
    return mesh_uploads->recordUploads(upload_requests, commandBuffer);
}

// False means the buffer is incomplete and must not be submitted. The uploads go back through the
// parameter, so that the caller can commit them with the serial of the submission, or have them
// undone when there is none.
bool VulkanRenderer::record_command_buffer(VkCommandBuffer commandBuffer,
                                           std::uint32_t imageIndex,
                                           RecordedMeshUploads& uploads) {
    // The caller already has a transfer batch open, and its commands are submitted ahead of this
    // buffer, so draws recorded below can use these textures.
    if (texturePool)
        texturePool->upload_deferred();
    auto begin = vkStructure<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    if (vkBeginCommandBuffer(commandBuffer, &begin) != VK_SUCCESS) {
        std::cerr << "Failed to begin recording command buffer!\n";
        return false;
    }
    // This one answer decides both whether the composite quad is uploaded and which drawing path
    // runs. When preparation says no, the frame still goes out through the main pass.
    const bool postFx = post_fx_backend &&
                        post_fx_backend->prepareRecording(*this, uses_scaled_render_target());
    uploads = record_mesh_uploads(commandBuffer, true, postFx);
    if (!uploads.complete()) {
        std::cerr << "Failed to record mesh uploads!\n";
        return false;
    }
    // Recorded before either drawing path, so the particles drawn later come from this frame's
    // step. The frame slot is passed along because several frames can be in flight.
    if (particle_backend &&
        !particle_backend->recordSimulation(
            commandBuffer, static_cast<std::uint32_t>(frame_backend->currentFrame), frameTime)) {
        std::cerr << "Failed to record particle simulation\n";
        return false;
    }
    if (postFx) {
        if (!post_fx_backend->recordFrame(*this, commandBuffer, imageIndex))
            return false;
    } else if (!record_main_pass(commandBuffer, imageIndex)) {
        std::cerr << "Failed to get the per-draw buffer!\n";
        return false;
    }
    const SwapchainGeneration& generation = window_backend->generation;
    // Recorded after the drawing and before the buffer is closed, so the copy is taken from the
    // finished image in the same submission, ahead of presentation.
    if (offscreen_backend)
        offscreen_backend->recordCapture(window_backend->device, window_backend->physicalDevice,
                                         commandBuffer, generation.images[imageIndex],
                                         generation.extent, generation.colorFormat);
    // Recording commands return no result of their own, so a failure such as running out of memory
    // while recording shows up here.
    if (vkEndCommandBuffer(commandBuffer) != VK_SUCCESS) {
        std::cerr << "Failed to record command buffer!\n";
        return false;
    }
    return true;
}

// Draws straight into the framebuffer of the acquired image. The only failure comes before the
// render pass begins, so a false return never leaves a pass open.
bool VulkanRenderer::record_main_pass(VkCommandBuffer commandBuffer, std::uint32_t imageIndex) {
    // A place for every queued draw and the presentation overlay.
    const DrawDataBuffers::Region drawData = take_draw_data(draw_queue.draws().size() + 1);
    // At least one place is always asked for, even with an empty queue, so a capacity of zero can
    // only mean failure.
    if (!drawData.capacity)
        return false;
    const SwapchainGeneration& generation = window_backend->generation;
    std::array<VkClearValue, 3> clears{};
    const std::array<float, 4> linear = vkr::linearClearColour(clear_color);
    VkClearValue colour{};
    colour.color = {{linear[0], linear[1], linear[2], linear[3]}};
    VkClearValue depth{};
    depth.depthStencil = {1.0f, 0};
    const bool multisampled = generation.sampleCount != VK_SAMPLE_COUNT_1_BIT;
    clears[0] = colour;
    // Clear values are matched to attachments by index, in the order create_framebuffers uses.
    // With multisampling that is multisampled colour, swapchain image, depth, so depth is 2 and
    // entry 1 stays zero; without it, colour is 0 and depth is 1.
    clears[multisampled ? 2 : 1] = depth;
    const VkRect2D full{{0, 0}, generation.extent};
    auto pass = vkStructure<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    pass.renderPass = generation.renderPass;
    pass.framebuffer = generation.framebuffers[imageIndex];
    pass.renderArea = full;
    pass.clearValueCount = multisampled ? 3 : 2;
    pass.pClearValues = clears.data();
    vkCmdBeginRenderPass(commandBuffer, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(generation.extent.width),
                              static_cast<float>(generation.extent.height), 0.0f, 1.0f};
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    DrawRecorder recorder(recorder_target(commandBuffer, full, false), frame_constants(),
                          mesh_uploads.get(), drawData);
    recorder.setScissor(full);
    recorder.begin(getLogicalToNDCTransform());
    record_queued_draws(recorder, full);
    // The overlay recorded below is not part of the queue, so the queue can be finished first. It
    // must not be finished earlier, while its draws are still being read.
    draw_queue.finishPass();
    // No draw has index -1, so a following pass that sets no boundary gets its world particles
    // after all of its draws.
    if (post_fx_backend)
        post_fx_backend->setUiBoundary(-1);
    record_presentation_overlay(recorder);
    // Draws the recorder still holds back must be written while the render pass is open.
    recorder.finish();
    vkCmdEndRenderPass(commandBuffer);
    return true;
}

// An empty region stands for a count that does not fit in 32 bits. The completed serial says which
// earlier submissions the GPU has finished; the frame loop reports this frame's own serial to
// draw_data once the submission succeeds.
DrawDataBuffers::Region VulkanRenderer::take_draw_data(std::size_t draws) {
    if (draws > UINT32_MAX)
        return {};
    return draw_data.take(static_cast<std::uint32_t>(draws),
                          frame_backend->completed(window_backend->device));
}

DrawRecorder::Target VulkanRenderer::recorder_target(VkCommandBuffer commandBuffer,
                                                     const VkRect2D& full,
                                                     bool missingPipelineIsMain) const {
    const SwapchainGeneration& generation = window_backend->generation;
    // The values are matched to the fields by position, and several are pipelines of the same
    // type, so two swapped entries would still compile.
    return {commandBuffer,
            generation.pipelineLayout,
            full,
            generation.pipeline,
            generation.maskIncrementPipeline,
            generation.maskDecrementPipeline,
            missingPipelineIsMain,
            window_backend->multiDrawIndirect};
}

DrawRecorder::FrameConstants VulkanRenderer::frame_constants() const {
    return {shaderTime, default_shader_params[0], default_shader_params[1]};
}

// World particles go just before the draw at the boundary, so the interface covers them, and
// overlay particles go above everything queued. With five draws and a boundary of 3 the order is
// draws 0 to 2, world particles, draws 3 and 4, overlay particles.
void VulkanRenderer::record_queued_draws(DrawRecorder& recorder, const VkRect2D& full) {
    const auto& draws = draw_queue.draws();
    const std::int64_t boundary = post_fx_backend ? post_fx_backend->uiBoundary() : -1;
    bool worldDrawn = false;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        if (particle_backend && static_cast<std::int64_t>(i) == boundary) {
            record_particles(recorder, full, ParticleChannel::World);
            worldDrawn = true;
        }
        record_queued_draw(recorder, draws[i]);
    }
    if (!particle_backend)
        return;
    // Reached with world particles still missing when the boundary is -1 or not below the number
    // of draws, which includes an empty queue.
    if (!worldDrawn)
        record_particles(recorder, full, ParticleChannel::World);
    record_particles(recorder, full, ParticleChannel::Overlay);
}

// The particle backend writes to the command buffer behind the recorder's back, so the order
// matters. Pending draws are flushed first to stay underneath, the scissor is opened so that the
// last draw's clip does not cut the particles, and the recorder then forgets the state it believed
// was bound.
void VulkanRenderer::record_particles(DrawRecorder& recorder, const VkRect2D& full,
                                      ParticleChannel channel) {
    recorder.finish();
    recorder.setScissor(full);
    particle_backend->recordDraw(recorder.commandBuffer(), channel,
                                 getLogicalToNDCTransform(), false);
    recorder.invalidate();
}

// Draws with parameters take the full path. For the others a repeat is tried first, because an
// accepted repeat needs no descriptor sets looked up.
void VulkanRenderer::record_queued_draw(DrawRecorder& recorder, const PendingDraw& draw) const {
    const DrawParameters* const parameters = draw_queue.parametersOf(draw);
    if (parameters)
        recorder.record(draw, descriptor_sets_for(draw, parameters), parameters);
    else if (!recorder.recordRepeat(draw))
        recorder.recordTextured(draw, descriptor_sets_for(draw, nullptr));
}

DrawRecorder::DescriptorSets VulkanRenderer::descriptor_sets_for(
    const PendingDraw& draw, const DrawParameters* parameters) const {
    // A handle resolves only to a texture its pool still holds: a retired
    // texture is never bound, and checking costs one pointer read.
    const VkDescriptorSet fallback = default_texture.descriptorSet();
    const auto setOf = [](const vk::TextureHandle& handle) {
        const vk::Texture* texture = handle.get();
        return texture ? texture->descriptorSet : VK_NULL_HANDLE;
    };
    const auto orDefault = [&](const vk::TextureHandle& handle) {
        const VkDescriptorSet set = setOf(handle);
        return set ? set : fallback;
    };
    if (!parameters)
        return {orDefault(draw.texture), VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE,
                VK_NULL_HANDLE};
    // Sets 2 to 4 fall back only for a texture that was named, or always in
    // a lit draw, whose shaders read all of them.
    const auto& extra = parameters->extraTextures;
    // An unnamed texture gives a null set unless the draw asks for defaults. A named one whose
    // texture is gone gives the default texture. Set 1 has no such fallback and is null in both
    // cases.
    const auto ifNamed = [&](const vk::TextureHandle& handle) {
        return handle.key().empty() && !parameters->extraTexturesDefault ? VK_NULL_HANDLE
                                                                         : orDefault(handle);
    };
    return {orDefault(draw.texture), setOf(extra[0]), ifNamed(extra[1]), ifNamed(extra[2]),
            ifNamed(extra[3])};
}

} // namespace Vorel
