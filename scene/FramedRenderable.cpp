/*
 * Tracks which frame of a list is shown and the tint over it, and turns both into the colour
 * painted on the mesh. Changes to the list or index raise the version and request a rebuild, while
 * a tint change raises the version and repaints. Reads of the current frame go through
 * currentFrame, which copes with an empty list and an index past its end.
 */
#include "scene/FramedRenderable.h"

#include "scene/MeshBuilding.h"

#include <utility>

namespace Vorel {

FramedRenderable::FramedRenderable(Type type, bool keyColourAlwaysCounts)
    : Renderable(type)
    , keyColourAlwaysCounts_(keyColourAlwaysCounts) {}

void FramedRenderable::setFrame(const int& index) {
    // A negative index wraps to a large unsigned value, -1 to 4294967295, and so counts as outside
    // the list.
    const auto stored = static_cast<std::uint32_t>(index);
    if (stored == currentIndex_) {
        return;
    }
    currentIndex_ = stored;
    ++version_;
    rebuildNeeded_ = true;
}

void FramedRenderable::addFrame(const Frame& frame) {
    frames_.push_back(frame);
    ++version_;
    rebuildNeeded_ = true;
}

void FramedRenderable::replaceFrames(std::vector<Frame> frames) {
    // The current index is kept, so it may lie past the end of the new list until setFrame or a
    // derived class moves it.
    frames_ = std::move(frames);
    ++version_;
    rebuildNeeded_ = true;
}

void FramedRenderable::setTintColor(const glm::vec4& tint) {
    if (sameColour(tint, tint_)) {
        return;
    }
    tint_ = tint;
    ++version_;
    repaintVertexColours();
}

FramedRenderable::Frame* FramedRenderable::currentFrame() {
    if (frames_.empty()) {
        return nullptr;
    }
    return currentIndex_ < frames_.size() ? &frames_[currentIndex_] : &frames_[0];
}

const FramedRenderable::Frame* FramedRenderable::currentFrame() const {
    // The other overload changes no member, so casting const away here modifies nothing.
    return const_cast<FramedRenderable*>(this)->currentFrame();
}

glm::vec4 FramedRenderable::getBaseColour() const {
    const Frame* frame = currentFrame();
    return frame != nullptr ? frame->colour * tint_ : glm::vec4(1.0f);
}

std::optional<glm::vec4> FramedRenderable::uniformColour() const {
    return withOpacity(getBaseColour(), getEffectiveOpacity());
}

glm::vec4 FramedRenderable::vertexColour() const {
    return paintColour(*FramedRenderable::uniformColour());
}

std::uint64_t FramedRenderable::getContentVersion() const {
    return version_ + textureVersion();
}

void FramedRenderable::refreshVertexColorsWithEffectiveOpacity() {
    if (frames_.empty()) {
        return;
    }
    paintVertices(*getModel(), vertexColour());
}

void FramedRenderable::applyAnimationDerived(const KeyFrame& key) {
    if (key.carries(KeyFrame::Colour)) {
        // The comparison needs the old tint, so it has to come before the assignment below.
        if (keyColourAlwaysCounts_ || !sameColour(key.colour, tint_)) {
            ++version_;
        }
        tint_ = key.colour;
        refreshPaintedColours();
        invalidateAppliedOpacity();
    }
    applyKeyShaderParameters(key);
    if (key.carries(KeyFrame::Opacity)) {
        refreshPaintedColours();
    }
}

AABB boxToCorner(const Point& corner) {
    return AABB(Point(), corner);
}

} // namespace Vorel
