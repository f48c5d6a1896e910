#pragma once

#include "renderer/DrawDataBuffers.h"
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
// nothing. Draws through the main pipeline write their matrix and an
// indirect command to the recording's per-draw buffer, and each run of them
// between two changes of state goes to the command buffer as one indirect
// draw: a frame of many similar draws costs a few commands. Draws through
// other pipelines push their constants and draw one by one. finish() ends
// the recording of draws before anything else is recorded.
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
        // Null: the pipelines are bound as named. A recorder that binds
        // variants draws every draw with pushed constants, as the variants
        // are not built for the per-draw buffer.
        PipelineVariants* variants = nullptr;
    };
    // The frame-wide values every draw pushes.
    struct FrameConstants {
        float time = 0.0f;
        glm::vec4 user0{0.0f};
        glm::vec4 user1{0.0f};
    };

    // `drawData` holds a place for every main-pipeline draw to be recorded.
    DrawRecorder(const Target& target, const FrameConstants& constants,
                 const MeshUploadManager* meshes, const DrawDataBuffers::Region& drawData);

    // Binds the main pipeline and pushes the frame's matrix and constants.
    void begin(const glm::mat4& logicalToNdc);
    // One draw with the descriptor sets chosen for it (null: left unbound)
    // and its parameters (null: the frame's).
    void record(const PendingDraw& draw, const DescriptorSets& sets,
                const DrawParameters* parameters);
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

private:
    VkPipeline pipelineOf(const PendingDraw& draw) const;
    void bindPipeline(VkPipeline pipeline);
    void bindSets(const DescriptorSets& sets);
    void bindMeshBuffers(const MeshUploadManager::DrawBinding& binding);
    // Writes the draw to the per-draw buffer and adds it to the run.
    void queueInstanced(const glm::mat4& mvp, const MeshUploadManager::DrawBinding& binding);

    Target target_;
    FrameConstants constants_;
    const MeshUploadManager* meshes_;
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
    // Places used in the per-draw buffer, and the run not yet recorded.
    std::uint32_t drawDataUsed_ = 0;
    std::uint32_t runFirst_ = 0;
    std::uint32_t runLength_ = 0;
};

} // namespace Vorel
