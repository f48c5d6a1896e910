#pragma once

#include "scene/Renderable.h"

namespace Vorel {

// A one-colour shape inscribed in a rectangle, filled or drawn as a band of
// the inset's width: the part boxes and circles share. Geometry settings mark
// the mesh for rebuilding in the next prepare; colour changes recolour it at once.
class FlatShape : public Renderable {
public:
    void setRect(const AABB& rect);
    void onElementBoundsChanged(const AABB& bounds) override;
    // Values not above 0 (NaN included) become 0.
    void setInset(float inset);
    void setColor(const glm::vec4& colour);
    const glm::vec4& getColor() const { return colour_; }
    const AABB& getRect() const { return rect_; }
    float getInset() const { return inset_; }

    glm::vec4 getBaseColour() const override;
    std::optional<glm::vec4> uniformColour() const override;
    std::uint64_t getContentVersion() const override;
    AABB getLocalBoundsAABB() const override;
    AABB getGlobalBoundsAABB() const override;
    void refreshVertexColorsWithEffectiveOpacity() override;
    void applyAnimationDerived(const KeyFrame& key) override;

protected:
    FlatShape(Type type, const AABB& rect, const glm::vec4& colour, std::uint64_t version);

    void markChanged();
    bool rebuildNeeded() const { return rebuildNeeded_; }
    void clearRebuildNeeded() { rebuildNeeded_ = false; }
    // What the vertices are painted with (white while draws carry the colour).
    glm::vec4 vertexColour() const;
    // Texture coordinates spanning the rectangle from 0 to 1; on an axis of
    // size 0 the offset along it is multiplied by `zeroSizeFactor` instead.
    void writeTextureCoordinates(vkr::Model& mesh, float zeroSizeFactor) const;

private:
    AABB rect_;
    float inset_ = 0.0f;
    glm::vec4 colour_;
    bool rebuildNeeded_ = true;
    std::uint64_t version_;
};

} // namespace Vorel
