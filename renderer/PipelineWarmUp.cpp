/*
 * Submits two small draws through a generation's main pipeline and lets the caller go on without
 * waiting for them. The work runs in a fixed order: build makes the target, the texture and the
 * geometry, record writes the commands that use them, and submitRecorded hands these to the queue
 * and keeps the serial that tells when they are done. A step that fails throws, and submit turns
 * the exception into an error text and a null result. The destructor frees finished and half-built
 * objects alike, after waiting for that serial.
 */
#include "renderer/PipelineWarmUp.h"

#include "renderer/DeviceMemory.h"
#include "renderer/DrawDataBuffers.h"
#include "renderer/ImageBarrier.h"
#include "renderer/Model.h"
#include "renderer/SwapchainGeneration.h"
#include "renderer/Texture.h"
#include "renderer/TextureSemantic.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanFrameBackend.h"

#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace Vorel {
namespace {

// Images, framebuffer, render area, viewport and scissor all take this side, so they cannot
// disagree; a framebuffer may not be larger than its attachments.
constexpr std::uint32_t targetSide = 8;
// Glyph pages start at this side; the size only matters as a power of two.
constexpr int glyphPageSide = 128;
// Vulkan wants a push to name the stages of the layout range it writes to, so this must change
// together with the generation's pipeline layout.
constexpr VkShaderStageFlags pushStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;
constexpr std::uint32_t pushedBytes = 112;
// Nothing waits for the warm-up, so it has no wait to fail.
const vk::OneShotCommands::Messages recordingMessages{
    "warm-up command buffer", "warm-up recording", "warm-up recording end", "warm-up submission",
    ""};

// The geometry buffer: both windings of a triangle over the whole target
// (one of them survives culling), one per-draw record and one indirect
// command, each at an offset its use allows.
struct Geometry {
    std::array<vkr::Vertex, 3> vertices;
    std::array<std::uint16_t, 6> indices;
    DrawRecord record;
    VkDrawIndexedIndirectCommand command;
};
// An indirect command must lie at a multiple of 4 and 16-bit indices at a multiple of 2. The
// assertion below stops the build if a change to Geometry breaks this.
constexpr VkDeviceSize indexOffset = offsetof(Geometry, indices);
constexpr VkDeviceSize recordOffset = offsetof(Geometry, record);
constexpr VkDeviceSize commandOffset = offsetof(Geometry, command);
static_assert(indexOffset % 4 == 0 && commandOffset % 4 == 0);

Geometry warmUpGeometry() {
    Geometry geometry{};
    // With the identity matrix these are clip coordinates: the long edge from (3, -1) to (-1, 3)
    // passes through the corner (1, 1), so the whole target is inside. The last two values reach 2
    // at the far corners and so run from 0 to 1 across the target.
    geometry.vertices = {vkr::Vertex{-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f},
                         vkr::Vertex{3.0f, -1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 0.0f},
                         vkr::Vertex{-1.0f, 3.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 2.0f}};
    geometry.indices = {0, 1, 2, 0, 2, 1};
    // Six indices, one instance and zero for the rest, the same draw recordDraws makes directly
    // without multi-draw. A first instance other than 0 would need a device feature of its own.
    geometry.command = {6, 1, 0, 0, 0};
    return geometry;
}

} // namespace

std::unique_ptr<PipelineWarmUp> PipelineWarmUp::submit(const Device& device,
                                                       const SwapchainGeneration& generation,
                                                       VkDescriptorSet defaultTexture,
                                                       std::string& error) {
    // The object exists before the first step, so that returning null below runs its destructor on
    // whatever was made until then. The constructor is private, which rules out make_unique.
    std::unique_ptr<PipelineWarmUp> warmUp(new PipelineWarmUp(device));
    try {
        warmUp->build(generation);
        warmUp->record(generation, defaultTexture);
        warmUp->submitRecorded();
    } catch (const std::exception& failure) {
        error = failure.what();
        return nullptr;
    }
    return warmUp;
}

PipelineWarmUp::PipelineWarmUp(const Device& device)
    : device_(device) {}

PipelineWarmUp::~PipelineWarmUp() {
    const VkDevice device = device_.device;
    // Only a lost device ends the wait early, and then nothing runs any more.
    device_.frames->wait(device, serial_, std::numeric_limits<std::uint64_t>::max());
    DeviceMemory::destroyBuffer(device, geometry_, geometryMemory_);
    glyphLike_.reset();
    // The framebuffer refers to the views and each view to its image, so they go in that order.
    // Any of them may be null after a failed build, and without multisampling the third attachment
    // is never filled.
    if (framebuffer_)
        vkDestroyFramebuffer(device, framebuffer_, nullptr);
    for (Attachment& attachment : attachments_) {
        if (attachment.view)
            vkDestroyImageView(device, attachment.view, nullptr);
        DeviceMemory::destroyImage(device, attachment.image, attachment.memory);
    }
}

void PipelineWarmUp::build(const SwapchainGeneration& generation) {
    // Both are needed later: the framebuffer is made for this pass, and recordDraws binds this
    // pipeline.
    if (!generation.renderPass || !generation.pipeline)
        throw std::runtime_error("no pipeline to warm up");
    // The attachments in the render pass's order.
    const VkSampleCountFlagBits samples = generation.sampleCount;
    constexpr VkImageUsageFlags colour = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    makeAttachment(generation.colorFormat, samples, colour, VK_IMAGE_ASPECT_COLOR_BIT);
    // With 4 samples there are three attachments: colour, single-sample colour, depth-stencil.
    // With 1 sample there are two. Depth-stencil comes last either way, and recordDraws counts on
    // that for its clear value.
    if (samples != VK_SAMPLE_COUNT_1_BIT)
        makeAttachment(generation.colorFormat, VK_SAMPLE_COUNT_1_BIT, colour,
                       VK_IMAGE_ASPECT_COLOR_BIT);
    makeAttachment(generation.depthStencilFormat, samples,
                   VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                   VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT);
    makeFramebuffer(generation.renderPass);
    glyphLike_ = std::make_unique<vk::Texture>(
        device_.device, device_.physicalDevice, device_.descriptorPool, device_.setLayout,
        glyphPageSide, glyphPageSide, true, 0,
        vk::Texture::formatFor(vkr::TextureSemantic::LinearPremultiplied));
    makeGeometry();
}

void PipelineWarmUp::makeAttachment(VkFormat format, VkSampleCountFlagBits samples,
                                    VkImageUsageFlags usage, VkImageAspectFlags aspect) {
    Attachment& attachment = attachments_[attachmentCount_];
    const VkImageCreateInfo info =
        DeviceMemory::image2D(format, targetSide, targetSide, usage, 1, samples);
    // A non-null result names the step that failed. The count grows only after success, but the
    // destructor visits every slot, so it does not depend on the count.
    if (const char* failure = DeviceMemory::createImageWithView(
            device_.device, device_.physicalDevice, info, aspect,
            {"warm-up target image", "warm-up target memory type", "warm-up target memory",
             "warm-up target binding", "warm-up target view"},
            attachment.image, attachment.memory, attachment.view))
        throw std::runtime_error(failure);
    ++attachmentCount_;
}

void PipelineWarmUp::makeFramebuffer(VkRenderPass renderPass) {
    std::array<VkImageView, 3> views{};
    // Vulkan takes the views as one contiguous array, so they are gathered from the attachments;
    // entries past the count stay null and are not read.
    for (std::uint32_t i = 0; i < attachmentCount_; ++i)
        views[i] = attachments_[i].view;
    auto info = vkStructure<VkFramebufferCreateInfo>(VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO);
    info.renderPass = renderPass;
    info.attachmentCount = attachmentCount_;
    info.pAttachments = views.data();
    info.width = targetSide;
    info.height = targetSide;
    info.layers = 1;
    if (vkCreateFramebuffer(device_.device, &info, nullptr, &framebuffer_) != VK_SUCCESS) {
        // The handle cannot be relied on after a failure, and the destructor destroys whatever is
        // not null here.
        framebuffer_ = VK_NULL_HANDLE;
        throw std::runtime_error("warm-up framebuffer");
    }
}

void PipelineWarmUp::makeGeometry() {
    // One buffer serves all uses. The per-draw record needs no flag of its own, since it is bound
    // as a second vertex buffer.
    constexpr VkBufferUsageFlags usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT |
                                         VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                                         VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    if (const char* failure = DeviceMemory::createBuffer(
            device_.device, device_.physicalDevice, sizeof(Geometry), usage,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
            {"warm-up geometry buffer", "warm-up geometry memory type", "warm-up geometry memory",
             "warm-up geometry binding"},
            geometry_, geometryMemory_))
        throw std::runtime_error(failure);
    void* mapped = nullptr;
    if (vkMapMemory(device_.device, geometryMemory_, 0, sizeof(Geometry), 0, &mapped) != VK_SUCCESS)
        throw std::runtime_error("warm-up geometry mapping");
    const Geometry geometry = warmUpGeometry();
    // The memory is host coherent, so the copy needs no flush, and the later queue submission
    // makes it visible to the GPU without a barrier.
    std::memcpy(mapped, &geometry, sizeof(Geometry));
    vkUnmapMemory(device_.device, geometryMemory_);
}

void PipelineWarmUp::record(const SwapchainGeneration& generation,
                            VkDescriptorSet defaultTexture) {
    commands_.emplace(*device_.frames, device_.device, device_.queue, recordingMessages);
    // Its content is never defined: only its kind matters.
    auto toRead = colourImageBarrier(glyphLike_->image, 0, VK_ACCESS_SHADER_READ_BIT,
                                     VK_IMAGE_LAYOUT_UNDEFINED,
                                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL);
    // Every mip level has to change layout, as sampling may touch any of them.
    toRead.subresourceRange.levelCount = glyphLike_->mipLevels;
    // Nothing earlier uses the image, so there is nothing to wait for. The barrier must be
    // recorded before the render pass begins, because a sampled image cannot change layout inside
    // one.
    vkCmdPipelineBarrier(commands_->buffer(), VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT,
                         VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT, 0, 0, nullptr, 0, nullptr, 1,
                         &toRead);
    recordDraws(commands_->buffer(), generation, defaultTexture);
    commands_->end();
}

void PipelineWarmUp::recordDraws(VkCommandBuffer commands, const SwapchainGeneration& generation,
                                 VkDescriptorSet defaultTexture) const {
    // The state a frame's recording sets, as the frame sets it.
    std::array<VkClearValue, 3> clears{};
    // Clear values are matched to attachments by index: depth-stencil is 1 without multisampling
    // and 2 with it. The colour entries stay zero.
    clears[attachmentCount_ - 1].depthStencil = {1.0f, 0};
    const VkRect2D full{{0, 0}, {targetSide, targetSide}};
    auto pass = vkStructure<VkRenderPassBeginInfo>(VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO);
    pass.renderPass = generation.renderPass;
    pass.framebuffer = framebuffer_;
    pass.renderArea = full;
    pass.clearValueCount = attachmentCount_;
    pass.pClearValues = clears.data();
    vkCmdBeginRenderPass(commands, &pass, VK_SUBPASS_CONTENTS_INLINE);
    const VkViewport viewport{0.0f, 0.0f, static_cast<float>(targetSide),
                              static_cast<float>(targetSide), 0.0f, 1.0f};
    vkCmdSetViewport(commands, 0, 1, &viewport);
    vkCmdSetScissor(commands, 0, 1, &full);
    // The same value the stencil was cleared to, so a test for equality lets the triangle through.
    vkCmdSetStencilReference(commands, VK_STENCIL_FACE_FRONT_AND_BACK, 0);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, generation.pipeline);
    // 112 bytes are 28 floats: the first 16 form an identity matrix, the other 12 are zero.
    const std::array<float, pushedBytes / sizeof(float)> constants{1.0f, 0.0f, 0.0f, 0.0f,
                                                                  0.0f, 1.0f, 0.0f, 0.0f,
                                                                  0.0f, 0.0f, 1.0f, 0.0f,
                                                                  0.0f, 0.0f, 0.0f, 1.0f};
    vkCmdPushConstants(commands, generation.pipelineLayout, pushStages, 0, pushedBytes,
                       constants.data());
    const VkDeviceSize vertexOffset = 0;
    vkCmdBindVertexBuffers(commands, 0, 1, &geometry_, &vertexOffset);
    // The same buffer again, starting at its single record; one record is enough because both
    // draws use instance 0 alone.
    vkCmdBindVertexBuffers(commands, 1, 1, &geometry_, &recordOffset);
    vkCmdBindIndexBuffer(commands, geometry_, indexOffset, VK_INDEX_TYPE_UINT16);
    // Only set 0 changes between the two draws; the pipeline, buffers and constants bound above
    // stay in force.
    for (const VkDescriptorSet texture : {defaultTexture, glyphLike_->descriptorSet}) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                generation.pipelineLayout, 0, 1, &texture, 0, nullptr);
        if (device_.multiDrawIndirect)
            vkCmdDrawIndexedIndirect(commands, geometry_, commandOffset, 1,
                                     sizeof(VkDrawIndexedIndirectCommand));
        else
            vkCmdDrawIndexed(commands, 6, 1, 0, 0, 0);
    }
    vkCmdEndRenderPass(commands);
}

void PipelineWarmUp::submitRecorded() {
    const VkCommandBuffer commands = commands_->buffer();
    auto submit = vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    VkResult result = VK_SUCCESS;
    // No fence is passed: completion is known by the serial alone, which finished compares and the
    // destructor waits for.
    serial_ = device_.frames->submit(device_.queue, submit, VK_NULL_HANDLE, result);
    if (result != VK_SUCCESS)
        throw std::runtime_error("warm-up submission");
}

} // namespace Vorel
