/*
 * Turns queued draws into Vulkan commands, leaving out binds that would change nothing. A draw
 * first goes through the bind functions, which call finish() before they change state, so that
 * draws still held back are recorded under the state they were queued with. A draw through the
 * main pipeline then writes a record, may merge into held_, and reaches the command buffer by way
 * of recordHeld() and finish(); a draw through another pipeline is recorded at once. The cached
 * state holds only while nothing else writes to the command buffer, after which invalidate() must
 * run.
 */
#include "renderer/DrawRecorder.h"

#include "app/Debug.h"
#include "renderer/ScissorRect.h"

#include <cstring>
#include <optional>

namespace Vorel {
namespace {

// The block up to and including user1: 64 bytes of matrix and three vectors of 16. begin() pushes
// only this much and leaves extra as it was.
constexpr std::uint32_t frameConstantBytes = 112;
constexpr VkShaderStageFlags pushStages = VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT;

// The shaders' push-constant block.
struct PushConstants {
    glm::mat4 mvp;
    glm::vec4 time;
    glm::vec4 user0;
    glm::vec4 user1;
    glm::vec4 extra;
};
// 64 + 4 * 16 = 128 bytes, the push-constant size that every Vulkan device supports.
static_assert(sizeof(PushConstants) == 128);

bool sameRect(const VkRect2D& a, const VkRect2D& b) {
    return a.offset.x == b.offset.x && a.offset.y == b.offset.y &&
           a.extent.width == b.extent.width && a.extent.height == b.extent.height;
}

void traceMissingBinding(const vkr::Model& model) {
    // A model without any geometry has nothing to draw, so its missing binding is not worth a
    // trace.
    if (model.vertices.empty() && model.indices.empty())
        return;
    Debug::stream(Debug::Channel::UiTrace)
        << "[ui-trace:mesh-missing-binding] model=" << static_cast<const void*>(&model)
        << " vertices=" << model.vertices.size() << " indices=" << model.indices.size()
        << " cacheInvalid=" << model.cacheInvalid
        << " indexCacheInvalid=" << model.indexCacheInvalid
        << " cacheDestroy=" << model.cacheDestroy << std::endl;
}

} // namespace

// boundFor() reads target_, so target_ must stay declared before the three bound pipelines. Places
// are counted from the region's first free one: with first = 10, the first record goes to place 10
// and drawDataEnd() then returns 11.
DrawRecorder::DrawRecorder(const Target& target, const FrameConstants& constants,
                           const MeshUploadManager* meshes,
                           const DrawDataBuffers::Region& drawData)
    : target_(target)
    , constants_(constants)
    , meshes_(meshes)
    , mainBound_(boundFor(target.main))
    , maskIncrementBound_(boundFor(target.maskIncrement))
    , maskDecrementBound_(boundFor(target.maskDecrement))
    , drawData_(drawData)
    , drawDataUsed_(drawData.first) {}

void DrawRecorder::begin(const glm::mat4& logicalToNdc) {
    lastTexturedBound_ = false;
    bindPipeline(target_.main);
    // Draws through the main pipeline push nothing themselves; their matrix comes from the
    // per-draw record.
    const PushConstants push{logicalToNdc, glm::vec4(constants_.time, 0.0f, 0.0f, 0.0f),
                             constants_.user0, constants_.user1, glm::vec4(0.0f)};
    vkCmdPushConstants(target_.commandBuffer, target_.layout, pushStages, 0, frameConstantBytes,
                       &push);
}

void DrawRecorder::record(const PendingDraw& draw, const DescriptorSets& sets,
                          const DrawParameters* parameters) {
    // The sets may be any: a later draw of the same state may need others.
    lastTexturedBound_ = false;
    bindScissor(draw.hasScissor ? ScissorRect::intersect(draw.scissor, target_.full)
                                : target_.full);
    // A null result keeps the pipeline that is already bound.
    if (const VkPipeline pipeline = pipelineOf(draw))
        bindPipeline(pipeline);
    bindStencilReference(draw.stencilReference);
    bindSets(sets);
    if (draw.model)
        drawModel(draw, parameters);
}

void DrawRecorder::recordTextured(const PendingDraw& draw, const DescriptorSets& sets) {
    record(draw, sets, nullptr);
    lastTextured_ = TexturedState::of(draw);
    // Set after record(), which clears it.
    lastTexturedBound_ = true;
}

bool DrawRecorder::recordRepeat(const PendingDraw& draw) {
    if (!lastTexturedBound_ || !lastTextured_.matches(draw))
        return false;
    if (draw.model)
        drawModel(draw, nullptr);
    return true;
}

DrawRecorder::TexturedState DrawRecorder::TexturedState::of(const PendingDraw& draw) {
    return {draw.hasScissor,        draw.scissor,           draw.pipelineKind, draw.pipeline,
            draw.stencilReference, draw.texture.get()};
}

bool DrawRecorder::TexturedState::matches(const PendingDraw& draw) const {
    // The same texture resolves to the same set; a clip rectangle is
    // compared only where there is one.
    return draw.pipelineKind == pipelineKind && draw.pipeline == pipeline &&
           draw.stencilReference == stencilReference && draw.hasScissor == hasScissor &&
           (!hasScissor || sameRect(draw.scissor, scissor)) && draw.texture.get() == texture;
}

// Only a draw of none of the three built-in kinds uses the pipeline it names. Whatever comes out
// null is replaced by the main pipeline if the target asks for that, and otherwise stays null for
// record() to skip.
VkPipeline DrawRecorder::pipelineOf(const PendingDraw& draw) const {
    VkPipeline pipeline = draw.pipeline;
    if (draw.pipelineKind == PipelineKind::MaskIncrement)
        pipeline = target_.maskIncrement;
    else if (draw.pipelineKind == PipelineKind::MaskDecrement)
        pipeline = target_.maskDecrement;
    else if (draw.pipelineKind == PipelineKind::Main)
        pipeline = target_.main;
    return pipeline || !target_.missingPipelineIsMain ? pipeline : target_.main;
}

void DrawRecorder::setScissor(const VkRect2D& rect) {
    lastTexturedBound_ = false;
    bindScissor(rect);
}

void DrawRecorder::bindScissor(const VkRect2D& rect) {
    // The flag is needed because no rectangle value can stand for "none set yet".
    if (scissorBound_ && sameRect(rect, boundScissor_))
        return;
    // Draws held back must still be cut by the old rectangle, so they are recorded before it
    // changes.
    finish();
    vkCmdSetScissor(target_.commandBuffer, 0, 1, &rect);
    boundScissor_ = rect;
    scissorBound_ = true;
}

void DrawRecorder::setStencilReference(std::uint32_t reference) {
    lastTexturedBound_ = false;
    bindStencilReference(reference);
}

void DrawRecorder::bindStencilReference(std::uint32_t reference) {
    if (stencilBound_ && reference == boundStencil_)
        return;
    finish();
    vkCmdSetStencilReference(target_.commandBuffer, VK_STENCIL_FACE_FRONT_AND_BACK, reference);
    boundStencil_ = reference;
    stencilBound_ = true;
}

VkPipeline DrawRecorder::boundFor(VkPipeline named) const {
    return named && target_.variants ? target_.variants->variantOf(named) : named;
}

void DrawRecorder::bindPipeline(VkPipeline named) {
    // Compared after the variant is chosen, so two names that share a variant cause no second
    // bind.
    const VkPipeline pipeline = boundFor(named);
    if (pipeline == boundPipeline_)
        return;
    finish();
    vkCmdBindPipeline(target_.commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    boundPipeline_ = pipeline;
}

void DrawRecorder::bindSets(const DescriptorSets& sets) {
    for (std::uint32_t i = 0; i < textureSets; ++i) {
        // A null set leaves that slot alone. The slots are bound one at a time with the same
        // layout, so binding one does not disturb the others and boundSets_ stays true for them.
        if (!sets[i] || sets[i] == boundSets_[i])
            continue;
        finish();
        vkCmdBindDescriptorSets(target_.commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS,
                                target_.layout, i, 1, &sets[i], 0, nullptr);
        boundSets_[i] = sets[i];
    }
}

void DrawRecorder::drawModel(const PendingDraw& draw, const DrawParameters* parameters) {
    if (!draw.model || !meshes_)
        return;
    MeshUploadManager::DrawBinding binding;
    if (!meshes_->bindingFor(*draw.model, binding)) {
        traceMissingBinding(*draw.model);
        return;
    }
    bindMeshBuffers(binding);
    // A custom pipeline without a variant binds the main one's.
    if (boundPipeline_ == mainBound_) {
        queueInstanced(draw, binding);
        return;
    }
    pushConstants(draw, parameters);
    // Mask draws take a record as well as push constants, and firstInstance leads the instance
    // attributes to it. A draw through a custom pipeline takes none and starts at instance 0.
    std::uint32_t place = 0;
    if (maskBound() && !writeRecord(draw, place))
        return;
    vkCmdDrawIndexed(target_.commandBuffer, binding.indexCount, 1, binding.firstIndex,
                     binding.firstVertex, place);
}

bool DrawRecorder::maskBound() const {
    return boundPipeline_ == maskIncrementBound_ || boundPipeline_ == maskDecrementBound_;
}

void DrawRecorder::pushConstants(const PendingDraw& draw, const DrawParameters* parameters) {
    const PushConstants push = parameters
        ? PushConstants{draw.mvp,
                        glm::vec4(constants_.time, parameters->timeParams.x,
                                  parameters->timeParams.y, parameters->timeParams.z),
                        parameters->user0, parameters->user1, parameters->extraParam}
        : PushConstants{draw.mvp, glm::vec4(constants_.time, 0.0f, 0.0f, 0.0f), constants_.user0,
                        constants_.user1, glm::vec4(0.0f)};
    vkCmdPushConstants(target_.commandBuffer, target_.layout, pushStages, 0, sizeof(push), &push);
}

void DrawRecorder::bindMeshBuffers(const MeshUploadManager::DrawBinding& binding) {
    // Every mesh lives in the same two buffers: bound once, each draw
    // addresses its range by first vertex and first index.
    const VkCommandBuffer commandBuffer = target_.commandBuffer;
    if (binding.vertexBuffer != boundVertexBuffer_) {
        finish();
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commandBuffer, 0, 1, &binding.vertexBuffer, &offset);
        boundVertexBuffer_ = binding.vertexBuffer;
    }
    if (binding.indexBuffer != boundIndexBuffer_) {
        finish();
        vkCmdBindIndexBuffer(commandBuffer, binding.indexBuffer, 0, VK_INDEX_TYPE_UINT16);
        boundIndexBuffer_ = binding.indexBuffer;
    }
}

bool DrawRecorder::writeRecord(const PendingDraw& draw, std::uint32_t& place) {
    // The region was taken with a place for every draw of the recording.
    if (drawDataUsed_ >= drawData_.capacity)
        return false;
    // No finish() is needed before this bind: commands are held only after a record was written,
    // and invalidate() records them before it clears the flag.
    if (!drawDataBound_) {
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(target_.commandBuffer, 1, 1, &drawData_.buffer, &offset);
        drawDataBound_ = true;
    }
    place = drawDataUsed_++;
    drawData_.records[place] = {draw.mvp, draw.tint};
    return true;
}

void DrawRecorder::queueInstanced(const PendingDraw& draw,
                                  const MeshUploadManager::DrawBinding& binding) {
    // Without a free place the draw is dropped, since it would have no matrix to read.
    std::uint32_t place = 0;
    if (!writeRecord(draw, place))
        return;
    const VkDrawIndexedIndirectCommand command{binding.indexCount, 1, binding.firstIndex,
                                               binding.firstVertex, place};
    // Three draws in a row of one mesh, at places 4, 5 and 6, become one command with
    // firstInstance 4 and instanceCount 3.
    if (held_.extend(command))
        return;
    // The older command goes into the run first, which keeps the draws in queue order.
    recordHeld();
    held_.hold(command);
}

void DrawRecorder::recordHeld() {
    const std::optional<VkDrawIndexedIndirectCommand> command = held_.release();
    if (!command)
        return;
    // Drawn directly, so runLength_ stays 0 and finish() has no indirect call to make.
    if (!target_.multiDrawIndirect) {
        vkCmdDrawIndexed(target_.commandBuffer, command->indexCount, command->instanceCount,
                         command->firstIndex, command->vertexOffset, command->firstInstance);
        return;
    }
    // A run's commands are fewer than its records: they fit from the place
    // of its first record on.
    if (runLength_ == 0)
        runFirst_ = command->firstInstance;
    // If records 4 to 8 merged into three commands, these fill slots 4, 5 and 6. The next run
    // starts at place 9 or later, so it cannot overwrite commands that are recorded but not yet
    // executed.
    drawData_.commands[runFirst_ + runLength_] = *command;
    ++runLength_;
}

void DrawRecorder::finish() {
    // The last command is still in held_ and must join the run before the run is drawn.
    recordHeld();
    if (runLength_ == 0)
        return;
    constexpr VkDeviceSize stride = sizeof(VkDrawIndexedIndirectCommand);
    // A command takes 20 bytes, so a run of three from place 4 is read from 80 bytes past
    // commandOffset.
    vkCmdDrawIndexedIndirect(target_.commandBuffer, drawData_.buffer,
                             drawData_.commandOffset + stride * runFirst_, runLength_, stride);
    runLength_ = 0;
}

// Anything held back should be recorded before the other recorder writes; a finish() only here
// would draw under that recorder's state. drawDataUsed_ is kept, because commands already recorded
// still read the places before it.
void DrawRecorder::invalidate() {
    finish();
    lastTexturedBound_ = false;
    drawDataBound_ = false;
    boundPipeline_ = VK_NULL_HANDLE;
    boundSets_ = {};
    scissorBound_ = false;
    stencilBound_ = false;
    boundVertexBuffer_ = VK_NULL_HANDLE;
    boundIndexBuffer_ = VK_NULL_HANDLE;
}

} // namespace Vorel
