#pragma once

#include "renderer/DrawOrigin.h"
#include "renderer/DrawTicket.h"
#include "renderer/PendingDraw.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Vorel {

// What the UI queues between two recordings of a window: the draws in
// order, the clip-rectangle stack and the alpha-mask stack. A draw takes the
// top of both stacks when it is queued. The entries of the pass before stay
// in place, so that a draw queued again at the same place keeps what did not
// change (keepDraw) instead of being built anew; a pass's draws are only the
// ones it queued. Moved, it takes its entries and the tickets that find them
// along. Process thread only.
class DrawQueue {
public:
    // The deepest mask level that can be opened; the stencil holds 8 bits.
    static constexpr std::uint32_t maxMaskDepth = 254;

    // The next place of the pass, for a draw through the main pipeline
    // without parameters; `reused` when the ticket's draw of the pass before
    // is still in it, with the origin of its matrix (its mesh is null when
    // that pass was never recorded).
    struct KeptDraw {
        PendingDraw& draw;
        DrawOrigin& origin;
        bool reused;
    };

    DrawQueue();
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue(DrawQueue&& other) noexcept;
    DrawQueue& operator=(DrawQueue&& other) noexcept;
    ~DrawQueue() = default;

    // Starts a pass: what an earlier pass queued and no frame recorded is no
    // longer drawn and lets its meshes go; the entries stay only for draws
    // queued again at the same place.
    void beginPass();
    // Ends the pass its draws were recorded for: the next pass starts from
    // them, and the old entries beyond them are released.
    void finishPass();

    // Places the draw under both stacks with the pipeline, and moves the
    // ticket to the place.
    KeptDraw keepDraw(DrawTicket& ticket, VkPipeline mainPipeline);
    // Appends the draw with the current stencil reference and clip rectangle.
    PendingDraw& queue(PendingDraw draw);
    // The same for a draw filled in place by the caller.
    PendingDraw& append();
    // The same for a draw of the mesh (which the queue keeps alive) without
    // parameters.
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

    // Empties the queue with the entries kept from the passes before, its
    // parameters, both stacks and the meshes' references.
    void clear();
    // Empties both stacks; the draws stay.
    void clearStacks();

    std::span<const PendingDraw> draws() const { return {draws_.data(), count_}; }
    // The draw queued last; the queue must not be empty.
    PendingDraw& lastDraw() { return draws_[count_ - 1]; }
    const std::vector<VkRect2D>& scissors() const { return scissors_; }

private:
    // The pass after this one's draws, which are left for draws queued again.
    void startNextPass();
    // The next place of the pass, holding whatever an earlier pass left there.
    PendingDraw& nextPlace();
    void placeUnderStacks(PendingDraw& draw) const;

    // This pass's draws, then the entries earlier passes left behind them.
    std::vector<PendingDraw> draws_;
    // Beside each kept draw, the origin of its matrix.
    std::vector<DrawOrigin> origins_;
    std::size_t count_ = 0;
    std::uint64_t pass_;
    // The pass whose draws the entries hold; its tickets find them.
    std::uint64_t previousPass_;
    std::vector<DrawParameters> parameters_;
    std::vector<VkRect2D> scissors_;
    // The draw that opened each mask level, innermost last.
    std::vector<PendingDraw> masks_;
};

} // namespace Vorel
