#pragma once

#include "renderer/DrawDataBuffers.h"
#include "renderer/HeldDrawCommand.h"
#include "renderer/MeshUploadManager.h"
#include "renderer/PendingDraw.h"

#include <vulkan/vulkan_core.h>

#include <array>
#include <cstdint>

namespace Vorel {

// What a recorder binds in place of the pipelines the queue names, when it
// records into a render pass they were not made for.
class PipelineVariants {
public:
    virtual VkPipeline variantOf(VkPipeline pipeline) = 0;

protected:
    ~PipelineVariants() = default;
};

// Records queued draws into an open render pass. It remembers what the
// command buffer has bound (pipeline, descriptor sets, clip rectangle,
// stencil reference, buffers) and leaves out every bind that would change
// nothing. Draws through the built-in pipelines write their matrix and tint
// to the recording's per-draw buffer; those through the main pipeline add an
// indirect command, and each run of them between two changes of state goes
// to the command buffer as one indirect draw: a frame of many similar draws
// costs a few commands. Consecutive draws of one mesh in a run are one
// instanced command (without indirect runs, one instanced draw). Mask draws
// and draws through custom pipelines push their constants and draw one by
// one. finish() ends the recording of draws before anything else is recorded.
class DrawRecorder {
public:
    static constexpr std::size_t textureSets = 5;
    using DescriptorSets = std::array<VkDescriptorSet, textureSets>;

    struct Target {
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        VkPipelineLayout layout = VK_NULL_HANDLE;
        // The whole target: the clip rectangle of draws without one.
        VkRect2D full{};
        // The built-in pipelines of the render pass.
        VkPipeline main = VK_NULL_HANDLE;
        VkPipeline maskIncrement = VK_NULL_HANDLE;
        VkPipeline maskDecrement = VK_NULL_HANDLE;
        // Whether a draw without a pipeline uses the main one, or keeps
        // whatever the draw before it bound.
        bool missingPipelineIsMain = false;
        // Whether one indirect call may carry a run of draws (else each
        // main-pipeline draw is a call of its own).
        bool multiDrawIndirect = false;
        // Null: the pipelines are bound as named. The variants of the
        // built-in pipelines read the per-draw buffer as they do.
        PipelineVariants* variants = nullptr;
    };
    // The frame-wide values every draw pushes.
    struct FrameConstants {
        float time = 0.0f;
        glm::vec4 user0{0.0f};
        glm::vec4 user1{0.0f};
    };

    // `drawData` holds a place, from its first free one on, for every
    // built-in pipeline's draw to be recorded.
    DrawRecorder(const Target& target, const FrameConstants& constants,
                 const MeshUploadManager* meshes, const DrawDataBuffers::Region& drawData);

    // Binds the main pipeline and pushes the frame's matrix and constants.
    void begin(const glm::mat4& logicalToNdc);
    // One draw with the descriptor sets chosen for it (null: left unbound)
    // and its parameters (null: the frame's).
    void record(const PendingDraw& draw, const DescriptorSets& sets,
                const DrawParameters* parameters);
    // A draw without parameters whose sets follow from its texture alone:
    // recorded as record() would, and remembered for recordRepeat().
    void recordTextured(const PendingDraw& draw, const DescriptorSets& sets);
    // Records only the mesh of a draw without parameters whose clip
    // rectangle, pipeline, stencil reference and texture are those of the
    // draw recordTextured() recorded last, when nothing was bound since: each
    // of its binds would change nothing. False, and nothing recorded, else.
    bool recordRepeat(const PendingDraw& draw);
    void setScissor(const VkRect2D& rect);
    void setStencilReference(std::uint32_t reference);
    // Pushes the draw's constants and draws its mesh; nothing when the mesh
    // has no device copy.
    void drawModel(const PendingDraw& draw, const DrawParameters* parameters);
    VkCommandBuffer commandBuffer() const { return target_.commandBuffer; }
    // Records the run of draws still held back.
    void finish();
    // Forget what is bound: another recorder wrote to the command buffer
    // (after finish()).
    void invalidate();
    // The first place of the per-draw buffer left free for the recording's
    // next recorder.
    std::uint32_t drawDataEnd() const { return drawDataUsed_; }

private:
    // What decides the binds of a draw recorded by recordTextured().
    struct TexturedState {
        bool hasScissor = false;
        VkRect2D scissor{};
        PipelineKind pipelineKind = PipelineKind::Own;
        VkPipeline pipeline = VK_NULL_HANDLE;
        std::uint32_t stencilReference = 0;
        const vk::Texture* texture = nullptr;

        static TexturedState of(const PendingDraw& draw);
        bool matches(const PendingDraw& draw) const;
    };

    void bindScissor(const VkRect2D& rect);
    void bindStencilReference(std::uint32_t reference);
    VkPipeline pipelineOf(const PendingDraw& draw) const;
    void bindPipeline(VkPipeline pipeline);
    void bindSets(const DescriptorSets& sets);
    void bindMeshBuffers(const MeshUploadManager::DrawBinding& binding);
    void pushConstants(const PendingDraw& draw, const DrawParameters* parameters);
    // Writes the draw's matrix and tint to the per-draw buffer at `place`;
    // false when the buffer has no place left.
    bool writeRecord(const PendingDraw& draw, std::uint32_t& place);
    // Writes the draw to the per-draw buffer and adds it to the run.
    void queueInstanced(const PendingDraw& draw, const MeshUploadManager::DrawBinding& binding);
    // Adds the held command to the run, or records it when runs are not
    // drawn indirectly.
    void recordHeld();
    // What binding the named pipeline binds.
    VkPipeline boundFor(VkPipeline named) const;
    bool maskBound() const;

    Target target_;
    FrameConstants constants_;
    const MeshUploadManager* meshes_;
    // The built-in pipelines as bound (their variants, when there are).
    VkPipeline mainBound_;
    VkPipeline maskIncrementBound_;
    VkPipeline maskDecrementBound_;
    VkPipeline boundPipeline_ = VK_NULL_HANDLE;
    DescriptorSets boundSets_{};
    VkRect2D boundScissor_{};
    bool scissorBound_ = false;
    std::uint32_t boundStencil_ = 0;
    bool stencilBound_ = false;
    VkBuffer boundVertexBuffer_ = VK_NULL_HANDLE;
    VkBuffer boundIndexBuffer_ = VK_NULL_HANDLE;
    DrawDataBuffers::Region drawData_;
    bool drawDataBound_ = false;
    // Places used in the per-draw buffer, and the run not yet recorded: its
    // commands from place runFirst_ on, and the last one still held back.
    std::uint32_t drawDataUsed_ = 0;
    std::uint32_t runFirst_ = 0;
    std::uint32_t runLength_ = 0;
    HeldDrawCommand held_;
    // The state of the draw recordTextured() recorded last, while every
    // bind since was one of its own.
    TexturedState lastTextured_;
    bool lastTexturedBound_ = false;
};

} // namespace Vorel
