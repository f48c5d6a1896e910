/*
 * Builds the four-vertex quad that shows the current frame of a texture. A texture change merely
 * marks the quad stale; prepare() then repairs the frame data, writes vertices, indices and
 * colours, and clears the mark. Colour and rectangle queries read the current frame directly and
 * fall back to constants when there is none.
 */
#include "scene/Sprite.h"

#include "scene/MeshBuilding.h"

#include <cmath>

namespace Vorel {

namespace {

// The accessors return references, so their fallbacks need storage that outlives the call.
const glm::vec4 white{1.0f};
const AABB noRect;

} // namespace

Sprite::Sprite()
    : FramedRenderable(Type::Sprite, true) {}

const glm::vec4& Sprite::getColor() const {
    const Frame* frame = currentFrame();
    return frame != nullptr ? frame->colour : white;
}

const AABB& Sprite::getTextureRect() const {
    const Frame* frame = currentFrame();
    return frame != nullptr ? frame->textureRect : noRect;
}

void Sprite::onTextureChanged() {
    setRebuildNeeded(true);
}

AABB Sprite::getLocalBoundsAABB() const {
    const Frame* frame = currentFrame();
    return frame != nullptr ? boxToCorner(frame->size.abs()) : AABB();
}

AABB Sprite::getGlobalBoundsAABB() const {
    return getLocalBoundsAABB();
}

void Sprite::prepare() {
    // Without a texture the rebuild mark stays set, so the first call after one arrives builds the
    // quad.
    if (!rebuildNeeded() || getTexture() == nullptr) {
        return;
    }
    const Point size = getTexture()->getSize();
    if (frames().empty()) {
        frames().push_back(Frame{size, Point(), AABB(Point(), size), white});
        setCurrentIndex(0);
    }
    // An index left over from a longer frame list restarts at frame 0, before currentFrame() is
    // dereferenced below.
    if (getFrameIndex() >= frames().size()) {
        setCurrentIndex(0);
    }
    setRebuildNeeded(false);
    vkr::Model& mesh = *getModel();
    mesh.vertices.resize(4);
    mesh.indices.clear();
    textureSize_ = size;
    Frame& frame = *currentFrame();
    // Sizes and rectangles that are no usable number count as unset, like empty ones.
    if (!(frame.size.x > 0.0f && frame.size.y > 0.0f && isFinitePoint(frame.size))) {
        frame.size = size;
    }
    if (!(frame.textureRect.size.x > 0.0f && frame.textureRect.size.y > 0.0f &&
          isFiniteBox(frame.textureRect))) {
        frame.textureRect = AABB(Point(), size);
    }
    if (originFollowsFrame_) {
        setOrigin(frame.origin);
    }
    setScale(1.0f, 1.0f);
    // Pixel rectangles become fractions of the texture: x from 32 to 64 in a 128 wide texture
    // gives 0.25 to 0.5.
    const glm::vec2 textureSize(size.x, size.y);
    writeQuad(mesh.vertices.data(), {0.0f, 0.0f}, {frame.size.x, frame.size.y},
              glm::vec2(frame.textureRect.min.x, frame.textureRect.min.y) / textureSize,
              glm::vec2(frame.textureRect.max.x, frame.textureRect.max.y) / textureSize);
    appendQuadIndices(mesh, 0, QuadSplit::TopLeftToBottomRight);
    paintVertices(mesh, vertexColour());
    invalidateAppliedOpacity();
}

} // namespace Vorel
