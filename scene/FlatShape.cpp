/*
 * Keeps a shape's rectangle, inset and colour, and records their changes for whoever builds or
 * caches the mesh. The setters compare first, so setting an equal value leaves both the version
 * and the mesh alone. Painting takes one path: the stored colour gets the effective opacity,
 * paintColour turns that into the vertex colour, and paintVertices writes it.
 */
#include "scene/FlatShape.h"

#include "scene/MeshBuilding.h"

namespace Vorel {

FlatShape::FlatShape(Type type, const AABB& rect, const glm::vec4& colour, std::uint64_t version)
    : Renderable(type)
    , rect_(normalisedBox(rect))
    , colour_(colour)
    , version_(version) {}

void FlatShape::markChanged() {
    ++version_;
    rebuildNeeded_ = true;
}

void FlatShape::setRect(const AABB& rect) {
    if (sameCorners(rect, rect_)) {
        return;
    }
    // Stored as given: its derived fields are taken over.
    rect_ = rect;
    markChanged();
}

void FlatShape::onElementBoundsChanged(const AABB& bounds) {
    setRect(bounds);
}

void FlatShape::setInset(float inset) {
    // The comparison is false for NaN, so NaN becomes 0; if stored, it would never equal inset_
    // and each call would count as a change.
    const float bounded = inset > 0.0f ? inset : 0.0f;
    if (bounded == inset_) {
        return;
    }
    inset_ = bounded;
    markChanged();
}

void FlatShape::setColor(const glm::vec4& colour) {
    if (sameColour(colour, colour_)) {
        return;
    }
    colour_ = colour;
    ++version_;
    repaintVertexColours();
}

glm::vec4 FlatShape::getBaseColour() const {
    return colour_;
}

std::uint64_t FlatShape::getContentVersion() const {
    return version_ + textureVersion();
}

AABB FlatShape::getLocalBoundsAABB() const {
    return normalisedBox(rect_);
}

AABB FlatShape::getGlobalBoundsAABB() const {
    return normalisedBox(rect_);
}

std::optional<glm::vec4> FlatShape::uniformColour() const {
    return withOpacity(colour_, getEffectiveOpacity());
}

glm::vec4 FlatShape::vertexColour() const {
    // The qualified call skips virtual dispatch, so the value dereferenced is the one built above,
    // which is always present, whatever a derived class returns.
    return paintColour(*FlatShape::uniformColour());
}

void FlatShape::refreshVertexColorsWithEffectiveOpacity() {
    paintVertices(*getModel(), vertexColour());
}

void FlatShape::writeTextureCoordinates(vkr::Model& mesh, float zeroSizeFactor) const {
    const float inverseWidth = rect_.size.x != 0.0f ? 1.0f / rect_.size.x : zeroSizeFactor;
    const float inverseHeight = rect_.size.y != 0.0f ? 1.0f / rect_.size.y : zeroSizeFactor;
    for (vkr::Vertex& vertex : mesh.vertices) {
        // With the rectangle starting at 10 and 40 wide, a vertex at x = 20 gets u = 10 / 40 =
        // 0.25.
        vertex.u = (vertex.x - rect_.min.x) * inverseWidth;
        vertex.v = (vertex.y - rect_.min.y) * inverseHeight;
    }
}

void FlatShape::applyAnimationDerived(const KeyFrame& key) {
    if (key.carries(KeyFrame::Colour)) {
        if (!sameColour(key.colour, colour_)) {
            colour_ = key.colour;
            ++version_;
        }
        refreshPaintedColours();
        invalidateAppliedOpacity();
    }
    applyKeyShaderParameters(key);
    // Opacity is part of the painted colour, so the vertices are refreshed although version_ stays
    // as it is.
    if (key.carries(KeyFrame::Opacity)) {
        refreshPaintedColours();
    }
}

} // namespace Vorel
