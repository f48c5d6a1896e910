/*
 * Turns one frame's draw queue into commands that pass a picture back and forth between two
 * offscreen targets. recordFrame() first fixes a plan from the ready passes, the UI boundary and
 * the sample count, then hands the index of the target with the newest picture from step to step
 * until recordComposite() reads it. The steps also share one region of per-draw data, whose start
 * recordDraws() moves forward. Image layouts and that region both depend on the steps keeping
 * their order.
 */
#include "effects/VulkanPostFxBackend.h"

#include "renderer/ImageBarrier.h"
#include "renderer/SrgbTransfer.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanRenderer.h"

#include <array>
#include <iostream>

// Recording a frame through post-processing: the scene into target 0, the
// scene-only passes, the UI over their result when the frame is split, the
// UI passes, then the composite into the swapchain image with the overlay
// particles and the presentation overlay over it, unprocessed.
namespace Vorel {
namespace {

// The 32 bytes every effect pass's shaders read.
struct EffectPush {
    // Width, height and their reciprocals: a 1280 x 720 target gives 1280, 720, 0.00078125 and
    // about 0.00139, so shaders can step by one texel without dividing.
    float target[4];
    float time;
    float reserved[3];
};
// The whole struct is pushed with its own size, so it must match the size shared with the rest of
// the effect code.
static_assert(sizeof(EffectPush) == PostFxSharedResources::pushBytes);

void transitionImage(VkCommandBuffer commandBuffer, VkImage image, VkImageLayout oldLayout,
                     VkImageLayout newLayout, VkAccessFlags srcAccess, VkAccessFlags dstAccess,
                     VkPipelineStageFlags srcStage, VkPipelineStageFlags dstStage) {
    const VkImageMemoryBarrier barrier =
        colourImageBarrier(image, srcAccess, dstAccess, oldLayout, newLayout);
    vkCmdPipelineBarrier(commandBuffer, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1,
                         &barrier);
}

void beginPass(VkCommandBuffer commandBuffer, VkRenderPass renderPass, VkFramebuffer framebuffer,
               VkExtent2D extent, const std::vector<VkClearValue>& clears) {
    auto begin = vkStructure<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    begin.renderPass = renderPass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, extent};
    begin.clearValueCount = static_cast<std::uint32_t>(clears.size());
    begin.pClearValues = clears.data();
    vkCmdBeginRenderPass(commandBuffer, &begin, VK_SUBPASS_CONTENTS_INLINE);
    // The viewport is dynamic state and covers the whole target. The scissor is not set here; each
    // caller sets it before drawing.
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(extent.width),
                              static_cast<float>(extent.height), 0.0f, 1.0f};
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
}

// Colour, then (after the resolve target's unused value when
// multisampled) depth 1 and stencil 0.
std::vector<VkClearValue> colourDepthClears(const std::array<float, 4>& colour,
                                            VkSampleCountFlagBits samples) {
    VkClearValue colourValue{};
    colourValue.color = {{colour[0], colour[1], colour[2], colour[3]}};
    VkClearValue depth{};
    depth.depthStencil = {1.0f, 0};
    // Clear values are matched to attachments by index. With one sample depth is attachment 1;
    // with more, the resolve target takes index 1 and depth moves to 2, so a filler value holds
    // the place.
    if (samples == VK_SAMPLE_COUNT_1_BIT)
        return {colourValue, depth};
    return {colourValue, VkClearValue{}, depth};
}

} // namespace

bool VulkanPostFxBackend::recordFrame(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                                      std::uint32_t imageIndex) {
    // Readiness is read once into a list with the same indexes as passGpu_, so the whole frame is
    // planned from one snapshot.
    readySet_.assign(passGpu_.size(), false);
    for (std::size_t i = 0; i < passGpu_.size(); ++i)
        readySet_[i] = passGpu_[i].ready();
    // A place for every queued draw, the composite and the presentation overlay.
    DrawDataBuffers::Region drawData =
        renderer.take_draw_data(renderer.draw_queue.draws().size() + 2);
    // Checked before any pass begins, so a failure leaves no half-recorded render pass in the
    // command buffer.
    if (!drawData.capacity) {
        std::cerr << "[postfx] Failed to get the per-draw buffer\n";
        return false;
    }
    const PostFxFramePlan plan = PostFxFramePlan::make(
        {&settings_.passes(), &readySet_, settings_.enabled(), uiBoundary_,
         renderer.draw_queue.draws().size(), shared_.samples()});
    recordScenePass(renderer, commandBuffer, plan, drawData);
    // The scene was drawn into target 0, so the first group starts there. An empty group hands the
    // same index back.
    std::size_t result = recordEffectPasses(renderer, commandBuffer, 0, plan.groups.sceneOnly);
    // The UI goes onto whichever target holds the processed scene, and the passes after it then
    // process both together.
    if (plan.uiPass)
        recordUiPass(renderer, commandBuffer, result, plan.sceneEnd, drawData);
    result = recordEffectPasses(renderer, commandBuffer, result, plan.groups.ui);
    recordComposite(renderer, commandBuffer, imageIndex, result, drawData);
    // The scene and UI passes read different ranges of the same queue, so it is finished after the
    // last of them.
    renderer.draw_queue.finishPass();
    // The boundary belongs to this frame's draws; the next frame must set its own.
    uiBoundary_ = -1;
    return true;
}

void VulkanPostFxBackend::recordScenePass(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                                          const PostFxFramePlan& plan,
                                          DrawDataBuffers::Region& drawData) {
    const VkExtent2D extent = targets_.extent();
    // The clear colour is converted to linear because the scene target holds linear values.
    beginPass(commandBuffer, shared_.scenePass(), targets_.target(0).sceneFramebuffer, extent,
              colourDepthClears(vkr::linearClearColour(renderer.clear_color), shared_.samples()));
    recordDraws(renderer, commandBuffer, 0, plan.sceneEnd, plan.worldParticlesAt, drawData);
    vkCmdEndRenderPass(commandBuffer);
}

void VulkanPostFxBackend::recordUiPass(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                                       std::size_t target, std::size_t first,
                                       DrawDataBuffers::Region& drawData) {
    // Earlier work left the target ready for sampling. The barrier waits for both the writes that
    // made the picture and any shader reads of it, and naming the real old layout keeps the scene
    // under the UI.
    transitionImage(commandBuffer, targets_.target(target).image,
                    VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                    VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                    VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                    VK_ACCESS_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
                    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT |
                        VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                    VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    // Cleared as for one sample, since the overlay pass is null with more samples. The framebuffer
    // is the one the scene pass uses, so the two passes must stay compatible.
    beginPass(commandBuffer, shared_.uiOverlayPass(), targets_.target(target).sceneFramebuffer,
              targets_.extent(), colourDepthClears({0, 0, 0, 0}, VK_SAMPLE_COUNT_1_BIT));
    recordDraws(renderer, commandBuffer, first, renderer.draw_queue.draws().size(), noParticles,
                drawData);
    vkCmdEndRenderPass(commandBuffer);
}

void VulkanPostFxBackend::recordDraws(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                                      std::size_t first, std::size_t last,
                                      std::size_t worldParticlesAt,
                                      DrawDataBuffers::Region& drawData) {
    const VkRect2D scissor{{0, 0}, targets_.extent()};
    DrawRecorder::Target target = renderer.recorder_target(commandBuffer, scissor, true);
    // Queued draws use the pipelines made for the scene pass rather than those of the swapchain
    // pass.
    target.variants = &scenePipelines_;
    DrawRecorder recorder(target, renderer.frame_constants(), renderer.mesh_uploads.get(),
                          drawData);
    recorder.setScissor(scissor);
    recorder.begin(renderer.getLogicalToNDCTransform());
    // Particles are recorded straight into the command buffer, around the recorder. It is
    // therefore finished first, to keep the draw order, and invalidated afterwards, so that it
    // does not count on bindings the particles have replaced.
    const auto drawWorldParticles = [&] {
        if (!renderer.particle_backend)
            return;
        recorder.finish();
        // The last queued draw may have left a narrower scissor, which would clip the particles.
        recorder.setScissor(scissor);
        renderer.particle_backend->recordDraw(commandBuffer, ParticleChannel::World,
                                              renderer.getLogicalToNDCTransform(), true);
        recorder.invalidate();
    };
    const auto& draws = renderer.draw_queue.draws();
    for (std::size_t i = first; i < last && i < draws.size(); ++i) {
        if (i == worldParticlesAt)
            drawWorldParticles();
        renderer.record_queued_draw(recorder, draws[i]);
    }
    // The loop stops before `last`, so particles due after the final draw are handled here: with
    // draws 0 to 4 and both values 5, no iteration matches.
    if (last == worldParticlesAt)
        drawWorldParticles();
    recorder.finish();
    // The next recorder starts behind the entries used here. Reusing them would overwrite data
    // that the commands already recorded read when the GPU runs them.
    drawData.first = recorder.drawDataEnd();
}

std::size_t VulkanPostFxBackend::recordEffectPasses(VulkanRenderer& renderer,
                                                    VkCommandBuffer commandBuffer,
                                                    std::size_t source,
                                                    const std::vector<std::size_t>& group) {
    const VkExtent2D extent = targets_.extent();
    const auto width = static_cast<float>(extent.width);
    const auto height = static_cast<float>(extent.height);
    const EffectPush push{{width, height, 1.0f / width, 1.0f / height},
                          renderer.shaderTime,
                          {0.0f, 1.0f, 0.0f}};
    const auto frameSlot = static_cast<std::uint32_t>(renderer.frame_backend->currentFrame);
    const VkRect2D scissor{{0, 0}, extent};
    const VkPipelineLayout layout = shared_.effectPipelineLayout();
    for (std::size_t k = 0; k < group.size(); ++k) {
        // Each pass reads one target and writes the other. From source 0 the first pass reads 0
        // and writes 1, the second reads 1 and writes 0, so two passes end on target 0.
        const std::size_t reads = postFxResultTarget(source, k);
        const VulkanPostFxPassGPU& pass = passGpu_[group[k]];
        // Uniforms and descriptor sets are chosen by frame slot, so this frame does not change
        // data that another frame in flight is reading.
        updateUBO(group[k], frameSlot);
        beginPass(commandBuffer, shared_.effectPass(), targets_.target(1 - reads).effectFramebuffer,
                  extent, {VkClearValue{}});
        vkCmdSetScissor(commandBuffer, 0, 1, &scissor);
        vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pass.pipeline());
        const VkDescriptorSet set = pass.set(frameSlot, reads);
        vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 1, &set,
                                0, nullptr);
        vkCmdPushConstants(commandBuffer, layout,
                           VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                           sizeof push, &push);
        // No vertex buffer is bound; the vertex shader makes the single triangle from its three
        // vertex indexes.
        vkCmdDraw(commandBuffer, 3, 1, 0, 0);
        vkCmdEndRenderPass(commandBuffer);
    }
    return postFxResultTarget(source, group.size());
}

// Draws the chosen target into the swapchain framebuffer with the swapchain's own extent and
// sample count, which may differ from those of the offscreen targets.
void VulkanPostFxBackend::recordComposite(VulkanRenderer& renderer, VkCommandBuffer commandBuffer,
                                          std::uint32_t imageIndex, std::size_t result,
                                          const DrawDataBuffers::Region& drawData) {
    const SwapchainGeneration& generation = renderer.window_backend->generation;
    // Cleared transparent, so that the composite's premultiplied blend
    // leaves exactly the target's pixels, as the direct path would have drawn them.
    beginPass(commandBuffer, generation.renderPass, generation.framebuffers[imageIndex],
              generation.extent, colourDepthClears({0, 0, 0, 0}, generation.sampleCount));
    const VkRect2D full{{0, 0}, generation.extent};
    DrawRecorder recorder(renderer.recorder_target(commandBuffer, full, true),
                          renderer.frame_constants(), renderer.mesh_uploads.get(), drawData);
    recorder.setScissor(full);
    recorder.begin(renderer.getLogicalToNDCTransform());
    PendingDraw composite;
    // The quad's own corners.
    composite.model = shared_.compositeQuad().get();
    composite.pipeline = generation.pipeline;
    // `result` picks the descriptor set of the target written last; the other target holds an
    // older picture.
    recorder.record(composite, {shared_.compositeSet(result)}, nullptr);
    if (renderer.particle_backend) {
        recorder.finish();
        recorder.setScissor(full);
        renderer.particle_backend->recordDraw(commandBuffer, ParticleChannel::Overlay,
                                              renderer.getLogicalToNDCTransform(), false);
        recorder.invalidate();
    }
    // Recorded last so that it lies over the composite and the particles, with no effect applied
    // to it.
    renderer.record_presentation_overlay(recorder);
    recorder.finish();
    vkCmdEndRenderPass(commandBuffer);
}

} // namespace Vorel
