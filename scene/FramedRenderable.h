#pragma once

#include "scene/Renderable.h"
#include "scene/SpriteFrame.h"

#include <vector>

namespace Vorel {

// What sprites and panels share: a list of frames with a current index, a
// tint multiplying the frame colour, and a counter of their own changes.
class FramedRenderable : public Renderable {
public:
    using Frame = SpriteFrame;

    // No range check: an index outside the list shows frame 0.
    void setFrame(const int& index);
    std::uint32_t getFrameIndex() const { return currentIndex_; }
    void setTintColor(const glm::vec4& tint);
    const glm::vec4& getTintColor() const { return tint_; }
    // The frame list; the native interface replaces or appends to it directly.
    std::vector<Frame>& frames() { return frames_; }
    // Changes of the frame list made from outside: the next prepare rebuilds.
    void addFrame(const Frame& frame);
    void replaceFrames(std::vector<Frame> frames);
    const std::vector<Frame>& frames() const { return frames_; }

    glm::vec4 getBaseColour() const override;
    std::optional<glm::vec4> uniformColour() const override;
    std::uint64_t getContentVersion() const override;
    void refreshVertexColorsWithEffectiveOpacity() override;
    void applyAnimationDerived(const KeyFrame& key) override;

protected:
    // `keyColourAlwaysCounts`: whether a key frame colour equal to the tint
    // still counts as a change.
    FramedRenderable(Type type, bool keyColourAlwaysCounts);

    // The frame at the current index, frame 0 when the index is out of
    // range, null without frames.
    Frame* currentFrame();
    const Frame* currentFrame() const;
    void setCurrentIndex(std::uint32_t index) { currentIndex_ = index; }
    // What the vertices are painted with (white while draws carry the colour).
    glm::vec4 vertexColour() const;
    bool rebuildNeeded() const { return rebuildNeeded_; }
    void setRebuildNeeded(bool needed) { rebuildNeeded_ = needed; }
    void bumpVersion() { ++version_; }

private:
    std::uint32_t currentIndex_ = 0;
    std::vector<Frame> frames_;
    glm::vec4 tint_{1.0f};
    bool rebuildNeeded_ = true;
    bool keyColourAlwaysCounts_;
    std::uint64_t version_ = 0;
};

// The box spanned by (0, 0) and a corner, in any order.
AABB boxToCorner(const Point& corner);

} // namespace Vorel
