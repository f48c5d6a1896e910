#include "renderer/DrawQueue.h"

#include "renderer/ScissorRect.h"

#include <utility>

namespace Vorel {

PendingDraw& DrawQueue::queue(PendingDraw draw) {
    placeUnderStacks(draw);
    return draws_.emplace_back(std::move(draw));
}

PendingDraw& DrawQueue::append() {
    PendingDraw& draw = draws_.emplace_back();
    placeUnderStacks(draw);
    return draw;
}

PendingDraw& DrawQueue::append(const glm::mat4& mvp, const glm::vec4& tint,
                               std::shared_ptr<vkr::Model>&& model, vk::TextureHandle&& texture,
                               VkPipeline pipeline, PipelineKind pipelineKind) {
    return draws_.emplace_back(mvp, tint, std::move(model), std::move(texture), pipeline,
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
    masks_.push_back(queue(std::move(increment)));
    return true;
}

void DrawQueue::closeMask() {
    if (masks_.empty())
        return;
    PendingDraw decrement = std::move(masks_.back());
    decrement.pipelineKind = PipelineKind::MaskDecrement;
    queue(std::move(decrement));
    masks_.pop_back();
}

void DrawQueue::clearStacks() {
    scissors_.clear();
    masks_.clear();
}

void DrawQueue::clear() {
    draws_.clear();
    parameters_.clear();
    scissors_.clear();
    masks_.clear();
}

} // namespace Vorel
