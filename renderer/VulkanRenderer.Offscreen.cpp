/*
 * Renders the queued draws into a texture through a one-time command buffer, apart from the
 * swapchain images. render_element_to_texture checks the target, readies the pass cache and
 * allocates the buffer; record_offscreen fills it, and submit_offscreen queues it and ties its
 * resources to the submission serial. The draws come from the shared draw_queue, so a caller that
 * must keep draws already queued takes them out with take_draw_state first and puts them back with
 * restore_draw_state afterwards.
 */
#include "renderer/VulkanRenderer.h"

#include "renderer/ImageBarrier.h"
#include "renderer/Texture.h"
#include "renderer/VkStructure.h"

#include <iostream>
#include <utility>

// Rendering the draw queue into a texture in the middle of a frame.
namespace Vorel {
namespace {

// Five seconds in nanoseconds, the timeout submit_offscreen passes to its wait.
constexpr std::uint64_t offscreenWaitNs = 5'000'000'000;

void targetBarrier(VkCommandBuffer commandBuffer, VkImage image, VkImageLayout from,
                   VkImageLayout to, VkPipelineStageFlags sourceStage, VkAccessFlags sourceAccess,
                   VkPipelineStageFlags destinationStage, VkAccessFlags destinationAccess) {
    const VkImageMemoryBarrier barrier =
        colourImageBarrier(image, sourceAccess, destinationAccess, from, to);
    vkCmdPipelineBarrier(commandBuffer, sourceStage, destinationStage, 0, 0, nullptr, 0, nullptr,
                         1, &barrier);
}

} // namespace

// Leaves an empty queue behind, so the draws of an offscreen element do not mix with those already
// queued.
DrawQueue VulkanRenderer::take_draw_state() {
    return std::exchange(draw_queue, DrawQueue());
}

// Replaces whatever is queued at that moment instead of appending to it.
void VulkanRenderer::restore_draw_state(DrawQueue saved) {
    draw_queue = std::move(saved);
}

bool VulkanRenderer::render_element_to_texture(vk::Texture& target, int targetWidth,
                                               int targetHeight, const glm::vec4& clearColour,
                                               const glm::mat4& mvp) {
    const VkDevice device = window_backend->device;
    // A pass of another size than its target would write outside the image.
    if (!device || !offscreen_backend || !target.image || targetWidth != target.width ||
        targetHeight != target.height)
        return false;
    const VkFormat depthFormat = choose_depth_stencil_format();
    if (depthFormat == VK_FORMAT_UNDEFINED) {
        std::cerr << "Failed to find depth/stencil format for offscreen pass\n";
        return false;
    }
    const SwapchainGeneration& generation = window_backend->generation;
    // The cached pass takes the colour format and sample count of the current generation, because
    // Vulkan accepts a pipeline only in a render pass compatible with the one it was built for.
    if (!offscreen_backend->ensurePassCache(*this, target.image, targetWidth, targetHeight,
                                            generation.colorFormat, depthFormat,
                                            generation.sampleCount))
        return false;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    if (frame_backend->allocateTransientCommandBuffer(commandBuffer) != VK_SUCCESS)
        return false;
    RecordedMeshUploads uploads;
    const bool recorded = record_offscreen(commandBuffer, target.image, targetWidth, targetHeight,
                                           clearColour, mvp, uploads);
    // submit_offscreen runs only on a finished recording and takes over the command buffer,
    // freeing it itself when the submit fails. The free below therefore covers a failed recording
    // alone; doing it for every failure could release the buffer twice.
    const bool done = recorded && submit_offscreen(commandBuffer, uploads);
    if (!recorded)
        frame_backend->freeTransientCommandBuffer(commandBuffer);
    draw_queue.clearStacks();
    if (!done)
        return false;
    // Reached only on success, so a failed render leaves the counter and the content flag as they
    // were.
    ++target.versionCounter;
    target.holdsContent = true;
    return true;
}

bool VulkanRenderer::record_offscreen(VkCommandBuffer commandBuffer, VkImage target, int targetWidth,
                                      int targetHeight, const glm::vec4& clearColour,
                                      const glm::mat4& mvp, RecordedMeshUploads& uploads) {
    if (texturePool)
        texturePool->upload_deferred();
    auto begin = vkStructure<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (vkBeginCommandBuffer(commandBuffer, &begin) != VK_SUCCESS)
        return false;
    // Mesh copies are recorded ahead of vkCmdBeginRenderPass, as Vulkan forbids copy commands
    // inside a render pass. The result goes out through uploads for submit_offscreen to commit.
    uploads = record_mesh_uploads(commandBuffer, false);
    const DrawDataBuffers::Region drawData = take_draw_data(draw_queue.draws().size());
    if (!uploads.complete() || !drawData.capacity)
        return false;
    // Starting from UNDEFINED lets the driver drop the old pixels; the render area below covers
    // the full target.
    targetBarrier(commandBuffer, target, VK_IMAGE_LAYOUT_UNDEFINED,
                  VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, 0,
                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT);
    const VkExtent2D extent{static_cast<std::uint32_t>(targetWidth),
                            static_cast<std::uint32_t>(targetHeight)};
    const bool multisampled = window_backend->generation.sampleCount != VK_SAMPLE_COUNT_1_BIT;
    std::array<VkClearValue, 3> clears{};
    clears[0].color = {{clearColour.r, clearColour.g, clearColour.b, clearColour.a}};
    // Clear values are indexed by attachment. With one sample, depth/stencil is slot 1 of 2; with
    // four samples the resolve image takes slot 1, so depth/stencil moves to slot 2 of 3.
    clears[multisampled ? 2 : 1].depthStencil = {1.0f, 0};
    const VkRect2D full{{0, 0}, extent};
    auto pass = vkStructure<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    pass.renderPass = offscreen_backend->passCacheRenderPass();
    pass.framebuffer = offscreen_backend->passCacheFramebuffer();
    pass.renderArea = full;
    pass.clearValueCount = multisampled ? 3 : 2;
    pass.pClearValues = clears.data();
    vkCmdBeginRenderPass(commandBuffer, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(targetWidth),
                              static_cast<float>(targetHeight), 0.0f, 1.0f};
    vkCmdSetViewport(commandBuffer, 0, 1, &viewport);
    DrawRecorder recorder(recorder_target(commandBuffer, full, true), frame_constants(),
                          mesh_uploads.get(), drawData);
    recorder.setScissor(full);
    recorder.begin(mvp);
    for (const PendingDraw& draw : draw_queue.draws())
        record_queued_draw(recorder, draw);
    recorder.finish();
    vkCmdEndRenderPass(commandBuffer);
    // Makes the colour writes visible to fragment shaders and leaves the image in the layout for
    // sampling.
    targetBarrier(commandBuffer, target, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                  VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                  VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
                  VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                  VK_ACCESS_SHADER_READ_BIT);
    return vkEndCommandBuffer(commandBuffer) == VK_SUCCESS;
}

bool VulkanRenderer::submit_offscreen(VkCommandBuffer commandBuffer,
                                      RecordedMeshUploads& uploads) {
    auto submit = vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commandBuffer;
    VkResult result = VK_SUCCESS;
    const std::uint64_t serial =
        frame_backend->submit(window_backend->queue, submit, VK_NULL_HANDLE, result);
    if (result != VK_SUCCESS) {
        frame_backend->freeTransientCommandBuffer(commandBuffer);
        return false;
    }
    // The GPU may still be using the command buffer, the mesh uploads and the draw data, so all
    // three are tied to the serial here.
    offscreen_backend->trackSubmission(commandBuffer, serial);
    uploads.commit(serial);
    draw_data.submitted(serial);
    const bool copiedMeshes = mesh_uploads && mesh_uploads->uploadsRecorded();
    // Without mesh copies this returns at once; with them, the outcome of the wait is the result.
    return !copiedMeshes ||
           offscreen_backend->waitForSubmissions(*frame_backend, window_backend->device,
                                                 offscreenWaitNs);
}

} // namespace Vorel
