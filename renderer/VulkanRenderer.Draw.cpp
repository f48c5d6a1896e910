/*
 * Fills the draw queue that command recording later replays in order. Each draw overload settles
 * its pipeline at once and passes model and texture on to queue_draw, while clips and masks are
 * opened and closed around the draws they affect. Calls therefore count in the order they are
 * made, and each opened clip or mask needs its matching close. The presentation overlay is kept
 * outside the queue and recorded after it.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/CoordinateTransform.h"
#include "renderer/ScissorRect.h"
#include "renderer/ShaderPool.h"

#include <iostream>
#include <utility>

// Queueing draws, clip rectangles, alpha-mask scopes and the presentation
// overlay between frames.
namespace Vorel {

DrawPass VulkanRenderer::begin_draw_pass() {
    // Draws left from a pass that no frame recorded would be drawn under
    // this one; the new pass queues everything again.
    draw_queue.beginPass();
    return DrawPass(*this);
}

DrawQueue::KeptDraw VulkanRenderer::keep_draw(DrawTicket& ticket) {
    return draw_queue.keepDraw(ticket, window_backend->generation.pipeline);
}

// The overloads without a shader use the main pipeline and pass on a tint. Those with a shader
// pass none, so queue_draw's default applies.
void VulkanRenderer::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model,
                          vk::TextureHandle&& texture, const glm::vec4& tint) {
    queue_draw(mvp, std::move(model), std::move(texture), window_backend->generation.pipeline,
               nullptr, tint);
}

void VulkanRenderer::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model,
                          vk::TextureHandle&& texture, const vk::ShaderHandle& shader) {
    // Tested before the call because arguments are evaluated first: a missing model would
    // otherwise still have its shader resolved.
    if (model)
        queue_draw(mvp, std::move(model), std::move(texture), resolve_pipeline(shader), nullptr);
}

void VulkanRenderer::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model,
                          vk::TextureHandle&& texture, const glm::vec4& user0,
                          const glm::vec4& user1, const glm::vec4& tint) {
    // A local array is enough, since queue_draw copies both vectors before it returns.
    const std::array<glm::vec4, 2> params{user0, user1};
    queue_draw(mvp, std::move(model), std::move(texture), window_backend->generation.pipeline,
               &params, tint);
}

void VulkanRenderer::draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model,
                          vk::TextureHandle&& texture, const glm::vec4& user0,
                          const glm::vec4& user1, const vk::ShaderHandle& shader) {
    const std::array<glm::vec4, 2> params{user0, user1};
    if (model)
        queue_draw(mvp, std::move(model), std::move(texture), resolve_pipeline(shader), &params);
}

// The one place where ordinary draws enter the queue. A null model is dropped without a message,
// and null params mean that no parameter record is made, which leaves the draw open to the
// recorder's cheaper paths.
void VulkanRenderer::queue_draw(const glm::mat4& mvp, std::shared_ptr<vkr::Model>&& model,
                                vk::TextureHandle&& texture, VkPipeline pipeline,
                                const std::array<glm::vec4, 2>* params, const glm::vec4& tint) {
    if (!model)
        return;
    // Decided by comparing pipelines, not by whether a shader was named, so a shader that fell
    // back to the main pipeline is queued as Main.
    const PipelineKind kind = pipeline == window_backend->generation.pipeline
                                  ? PipelineKind::Main
                                  : PipelineKind::Own;
    // The reference points into the queue's own storage, so the parameters are attached at once,
    // before another append.
    PendingDraw& draw =
        draw_queue.append(mvp, tint, std::move(model), std::move(texture), pipeline, kind);
    if (params) {
        DrawParameters parameters;
        parameters.user0 = (*params)[0];
        parameters.user1 = (*params)[1];
        draw.parameters = draw_queue.addParameters(std::move(parameters));
    }
}

// Never fails outright: without a pool, without a vertex path or with a broken shader the draw
// gets the main pipeline and still appears.
VkPipeline VulkanRenderer::resolve_pipeline(const vk::ShaderHandle& shader) {
    const VkPipeline main = window_backend->generation.pipeline;
    if (!shader_pool || shader.vertexPath.empty())
        return main;
    // The kept pipeline counts only while the pool is at the generation that made it. If the
    // handle holds generation 4 and the pool is at 5, the pipeline is resolved again and stored
    // with 5.
    if (shader.kept.generation == shader_pool->generation())
        return shader.kept.pipeline;
    // A broken shader is reported once, not on every draw of every frame;
    // its files are looked at again once per submission.
    const std::uint64_t filesEpoch = frame_backend ? frame_backend->lastSubmittedSerial : 0;
    std::string failure;
    const VkPipeline pipeline = shader_pool->resolve(shader.vertexPath, shader.fragmentPath,
                                                     shader.blendMode, filesEpoch, failure);
    if (!failure.empty())
        std::cerr << "Failed to resolve shader " << shader.vertexPath << " + "
                  << shader.fragmentPath << ": " << failure << '\n';
    if (!pipeline)
        return main;
    // A failure is not kept: its files are looked at again once per submission.
    shader.kept.pipeline = pipeline;
    shader.kept.generation = shader_pool->generation();
    return pipeline;
}

// The rectangle is worked out now, with the transform and buffer scale of this moment, so a later
// change of scale does not move clips already queued.
void VulkanRenderer::push_scissor(const AABB& bounds, const glm::mat4& transform) {
    draw_queue.pushScissor(ScissorRect::cover(bounds, transform, buffer_scale));
}

void VulkanRenderer::pop_scissor() {
    draw_queue.popScissor();
}

// Copies the shape's owner and the texture handle into the draw, so the caller may let go of both
// before the frame is recorded. The cutoff travels in the first component of user0: 0.5 becomes
// (0.5, 0, 0, 0).
bool VulkanRenderer::begin_alpha_mask_scope(const glm::mat4& mvp,
                                            const std::shared_ptr<vkr::Model>& shape,
                                            const vk::TextureHandle& texture, float alphaCutoff,
                                            const glm::vec4& tint) {
    // Returning here leaves the queue untouched, with no scope opened.
    if (!shape)
        return false;
    PendingDraw draw;
    draw.mvp = mvp;
    draw.tint = tint;
    draw.model = shape.get();
    draw.modelOwner = shape;
    draw.texture = texture;
    DrawParameters parameters;
    parameters.user0 = glm::vec4(alphaCutoff, 0.0f, 0.0f, 0.0f);
    draw.parameters = draw_queue.addParameters(std::move(parameters));
    return draw_queue.openMask(std::move(draw));
}

void VulkanRenderer::end_alpha_mask_scope() {
    draw_queue.closeMask();
}

// Takes a share in the model, which keeps it alive without the queue. Null removes the overlay.
void VulkanRenderer::set_presentation_overlay(std::shared_ptr<vkr::Model> model,
                                              const glm::mat4& transform) {
    presentation_overlay_model = std::move(model);
    presentation_overlay_transform = transform;
}

void VulkanRenderer::record_presentation_overlay(DrawRecorder& recorder) {
    if (!presentation_overlay_model)
        return;
    const SwapchainGeneration& generation = window_backend->generation;
    PendingDraw overlay;
    // Built from the swapchain extent, not from the logical size, so the overlay transform works
    // in swapchain pixels and an override of the logical matrix does not move it.
    overlay.mvp = CoordinateTransform::createLogicalToNDCTransform(
                      static_cast<float>(generation.extent.width),
                      static_cast<float>(generation.extent.height)) *
                  presentation_overlay_transform;
    // No owner is set on this draw; the member keeps the model alive while it is recorded. No
    // texture is set either, so the default texture is bound. Its place in the per-draw buffer is
    // the extra one record_main_pass asks for.
    overlay.model = presentation_overlay_model.get();
    overlay.pipeline = generation.pipeline;
    recorder.record(overlay, descriptor_sets_for(overlay, nullptr), nullptr);
}

} // namespace Vorel
