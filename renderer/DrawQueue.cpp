/*
 * Collects the draws of a pass in order and lets the next pass reuse their entries place by place.
 * Every way of queuing goes through nextPlace, which advances count_ over the old entries and
 * grows the vectors only past their end. Clip and mask state is copied into a draw as it is
 * queued, so later pushes and pops do not affect it. After recording, finishPass trims the
 * leftovers; beginPass instead drops a pass that was never recorded. Both then renumber the
 * passes, which decides the tickets keepDraw still accepts.
 */
#include "renderer/DrawQueue.h"

#include "renderer/ScissorRect.h"

#include <atomic>
#include <utility>

namespace Vorel {

namespace {

// Unique across the queues of the process, so that no ticket finds another
// queue's entries; 0, the number of no pass, is never given.
std::uint64_t newPassNumber() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

} // namespace

DrawQueue::DrawQueue()
    : pass_(newPassNumber())
    , previousPass_(newPassNumber()) {}

// The entries and pass numbers move together, so existing tickets work on the new queue. The
// source gets fresh numbers and is emptied, so those tickets cannot match there.
DrawQueue::DrawQueue(DrawQueue&& other) noexcept
    : draws_(std::move(other.draws_))
    , origins_(std::move(other.origins_))
    , count_(std::exchange(other.count_, 0))
    , pass_(std::exchange(other.pass_, newPassNumber()))
    , previousPass_(std::exchange(other.previousPass_, newPassNumber()))
    , parameters_(std::move(other.parameters_))
    , scissors_(std::move(other.scissors_))
    , masks_(std::move(other.masks_)) {
    other.clear();
}

DrawQueue& DrawQueue::operator=(DrawQueue&& other) noexcept {
    std::swap(draws_, other.draws_);
    std::swap(origins_, other.origins_);
    std::swap(count_, other.count_);
    std::swap(pass_, other.pass_);
    std::swap(previousPass_, other.previousPass_);
    std::swap(parameters_, other.parameters_);
    std::swap(scissors_, other.scissors_);
    std::swap(masks_, other.masks_);
    return *this;
}

void DrawQueue::beginPass() {
    // A pass that queued nothing leaves the tickets of the one before valid.
    if (count_ == 0) {
        return;
    }
    // No frame recorded the draws: their meshes are let go at once; the
    // entries stay for draws queued again at their place.
    for (PendingDraw& draw : draws_) {
        draw.model = nullptr;
        draw.modelOwner.reset();
    }
    startNextPass();
}

void DrawQueue::finishPass() {
    // The vectors never hold fewer than count_ entries, so this only shrinks them: after 3 draws
    // over 5 old entries, the last two are destroyed.
    draws_.resize(count_);
    origins_.resize(count_);
    startNextPass();
}

void DrawQueue::startNextPass() {
    previousPass_ = pass_;
    pass_ = newPassNumber();
    count_ = 0;
    parameters_.clear();
    clearStacks();
}

PendingDraw& DrawQueue::nextPlace() {
    // Both vectors grow together, so one index serves a draw and its origin. Growing may move the
    // entries, which ends references handed out earlier.
    if (count_ == draws_.size()) {
        draws_.emplace_back();
        origins_.emplace_back();
    }
    return draws_[count_++];
}

DrawQueue::KeptDraw DrawQueue::keepDraw(DrawTicket& ticket, VkPipeline mainPipeline) {
    // Decided before the ticket and count_ change. With previousPass_ 7 and count_ 2, a ticket of
    // pass 7 and index 2 is reused; if one more draw was queued ahead this time, count_ is 3 and
    // the caller must write everything.
    const bool reused = ticket.pass == previousPass_ && ticket.index == count_ &&
                        count_ < draws_.size();
    ticket = {pass_, static_cast<std::uint32_t>(count_)};
    const std::size_t place = count_;
    PendingDraw& draw = nextPlace();
    draw.pipeline = mainPipeline;
    draw.pipelineKind = PipelineKind::Main;
    draw.parameters = PendingDraw::noParameters;
    placeUnderStacks(draw);
    return {draw, origins_[place], reused};
}

PendingDraw& DrawQueue::queue(PendingDraw draw) {
    placeUnderStacks(draw);
    return nextPlace() = std::move(draw);
}

PendingDraw& DrawQueue::append() {
    // Overwrites what an earlier pass left here. The origin beside it stays stale, which is
    // harmless because only a ticket issued by keepDraw for this pass could lead back to it.
    PendingDraw& draw = nextPlace() = PendingDraw();
    placeUnderStacks(draw);
    return draw;
}

PendingDraw& DrawQueue::append(const glm::mat4& mvp, const glm::vec4& tint,
                               std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
                               VkPipeline pipeline, PipelineKind pipelineKind) {
    return nextPlace() = PendingDraw(mvp, tint, std::move(model), std::move(texture), pipeline,
                                     pipelineKind, maskDepth(),
                                     scissors_.empty() ? nullptr : &scissors_.back());
}

std::uint32_t DrawQueue::addParameters(DrawParameters parameters) {
    parameters_.push_back(std::move(parameters));
    return static_cast<std::uint32_t>(parameters_.size() - 1);
}

const DrawParameters* DrawQueue::parametersOf(const PendingDraw& draw) const {
    return draw.parameters < parameters_.size() ? &parameters_[draw.parameters] : nullptr;
}

void DrawQueue::placeUnderStacks(PendingDraw& draw) const {
    draw.stencilReference = maskDepth();
    draw.hasScissor = !scissors_.empty();
    draw.scissor = draw.hasScissor ? scissors_.back() : VkRect2D{};
}

void DrawQueue::pushScissor(const VkRect2D& rect) {
    // Each entry is already cut by those below it, so the top alone is the full clip and popping
    // restores the outer one.
    scissors_.push_back(scissors_.empty() ? rect : ScissorRect::intersect(scissors_.back(), rect));
}

void DrawQueue::popScissor() {
    if (!scissors_.empty())
        scissors_.pop_back();
}

std::uint32_t DrawQueue::maskDepth() const {
    return static_cast<std::uint32_t>(masks_.size());
}

bool DrawQueue::openMask(PendingDraw increment) {
    if (maskDepth() >= maxMaskDepth)
        return false;
    increment.pipelineKind = PipelineKind::MaskIncrement;
    // Queued before the level is pushed, so the shape carries the outer depth: the first mask is
    // drawn with reference 0 and the draws inside it with 1. The stack keeps a copy, as the entry
    // in draws_ may move.
    masks_.push_back(queue(std::move(increment)));
    return true;
}

void DrawQueue::closeMask() {
    if (masks_.empty())
        return;
    PendingDraw decrement = std::move(masks_.back());
    decrement.pipelineKind = PipelineKind::MaskDecrement;
    // Still counted while it is queued, so the outermost level closes with reference 1. The draw
    // takes the clip rectangle current now, not the one at opening, so the scissor stack must be
    // back to the same top for both to cover the same pixels.
    queue(std::move(decrement));
    masks_.pop_back();
}

void DrawQueue::clearStacks() {
    scissors_.clear();
    masks_.clear();
}

void DrawQueue::clear() {
    // The pass numbers stay, but a ticket of the pass before finds nothing now: keepDraw also
    // needs an old entry at the place, and none is left.
    draws_.clear();
    origins_.clear();
    count_ = 0;
    parameters_.clear();
    scissors_.clear();
    masks_.clear();
}

} // namespace Vorel
