#pragma once

#include "renderer/PendingDraw.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorel {

// What the UI queues between two recordings of a window: the draws in
// order, the clip-rectangle stack and the alpha-mask stack. A draw takes the
// top of both stacks when it is queued. Copying it (a snapshot) adds a
// reference to every shared mesh. Process thread only.
class DrawQueue {
public:
    // The deepest mask level that can be opened; the stencil holds 8 bits.
    static constexpr std::uint32_t maxMaskDepth = 254;

    // Appends the draw with the current stencil reference and clip rectangle.
    PendingDraw& queue(PendingDraw draw);
    // The same for a draw filled in place by the caller.
    PendingDraw& append();
    // The same for a draw built where it is kept, of the mesh (which the
    // queue keeps alive) without parameters; a frame queues thousands.
    PendingDraw& append(const glm::mat4& mvp, const glm::vec4& tint,
                        std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
                        VkPipeline pipeline, PipelineKind pipelineKind);
    // Keeps parameters for a draw of this queue (PendingDraw::parameters)
    // until the queue is emptied.
    std::uint32_t addParameters(DrawParameters parameters);
    // The draw's parameters; null for a draw without.
    const DrawParameters* parametersOf(const PendingDraw& draw) const;

    // Pushes the rectangle intersected with the current top.
    void pushScissor(const VkRect2D& rect);
    // Drops the top clip rectangle, when there is one.
    void popScissor();

    // The current mask depth (0 outside every mask).
    std::uint32_t maskDepth() const;
    // Opens a mask level whose shape `increment` raises the stencil; false
    // (nothing queued) at the deepest level.
    bool openMask(PendingDraw increment);
    // Closes the innermost level by replaying its opening draw with the
    // decrement pipeline; nothing without an open level.
    void closeMask();

    // Empties the queue, its parameters, both stacks and the meshes' references.
    void clear();
    // Empties both stacks; the draws stay.
    void clearStacks();

    const std::vector<PendingDraw>& draws() const { return draws_; }
    // The draw queued last; the queue must not be empty.
    PendingDraw& lastDraw() { return draws_.back(); }
    const std::vector<VkRect2D>& scissors() const { return scissors_; }

private:
    void placeUnderStacks(PendingDraw& draw) const;

    std::vector<PendingDraw> draws_;
    std::vector<DrawParameters> parameters_;
    std::vector<VkRect2D> scissors_;
    // The draw that opened each mask level, innermost last.
    std::vector<PendingDraw> masks_;
};

} // namespace Vorel
