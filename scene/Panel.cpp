/*
 * Builds the mesh of a textured box as one stretched quad, nine slices or one inset quad. A change
 * of edges or bounds raises the rebuild flag, and prepare acts on it: it makes sure a usable frame
 * exists, sets the origin and runs the builder for the panel's type. Every builder works between
 * beginMesh, which refreshes the texture size and sizes the arrays, and finishMesh, which colours
 * the vertices and marks the mesh changed.
 */
#include "scene/Panel.h"

#include "scene/MeshBuilding.h"

#include <cmath>

namespace Vorel {

namespace {

const Point defaultSize(64.0f, 64.0f);

glm::vec2 vec(const Point& point) {
    return {point.x, point.y};
}

// Float to unsigned pixel number, truncated, wrapping like the unsigned arithmetic it feeds.
// Values beyond 64 bits (and NaN) count as 0 rather than an undefined conversion.
std::uint32_t pixel(float value) {
    // Written as a negation so that NaN, for which each comparison is false, also ends up here.
    if (!(std::abs(value) < 9.0e18f)) {
        return 0;
    }
    // Goes through a signed integer because converting a negative float straight to unsigned is
    // undefined. 12.9 becomes 12, and -4 becomes 4294967292, which acts as -4 in later unsigned
    // sums.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
}

// The part of a texture extent that an inset of a box's size covers; 0 on a
// box without that size.
float insetShare(float extent, float inset, float size) {
    return size != 0.0f ? extent * inset / size : 0.0f;
}

} // namespace

Panel::Panel(Type type)
    : FramedRenderable(Renderable::Type::Panel, false)
    , type_(type) {}

void Panel::setEdge(const unsigned& top, const unsigned& right, const unsigned& bottom,
                    const unsigned& left) {
    const std::array<unsigned, 4> edges{top, right, bottom, left};
    // Equal edges leave the mesh and the version alone.
    if (edges == edges_) {
        return;
    }
    edges_ = edges;
    // Must precede prepare, which returns at once while the flag is down.
    setRebuildNeeded(true);
    prepare();
    bumpVersion();
}

void Panel::onElementBoundsChanged(const AABB& bounds) {
    Frame* frame = currentFrame();
    // Without a frame the bounds are not kept; ensureFrame later creates one from the texture or
    // the default size.
    if (frame == nullptr) {
        return;
    }
    Point size = bounds.size;
    // Validated before the comparison, so that like is compared with what was stored.
    size.validate();
    if (size.x == frame->size.x && size.y == frame->size.y) {
        return;
    }
    frame->size = size;
    bumpVersion();
    // Unlike setEdge, this only requests the rebuild; the mesh keeps its old shape until prepare
    // runs.
    setRebuildNeeded(true);
}

AABB Panel::getLocalBoundsAABB() const {
    const Frame* frame = currentFrame();
    return frame != nullptr ? boxToCorner(frame->size) : AABB();
}

AABB Panel::getGlobalBoundsAABB() const {
    return getLocalBoundsAABB();
}

Point Panel::textureSizeOrOne() const {
    // Builders divide by this size. Without a texture, dividing by 1 leaves the coordinates in
    // pixels.
    return getTexture() != nullptr ? getTexture()->getSize() : Point(1.0f, 1.0f);
}

void Panel::ensureFrame() {
    const vk::Texture* texture = getTexture();
    if (frames().empty()) {
        const Point size = texture != nullptr ? texture->getSize() : defaultSize;
        // The first frame shows the whole texture at its own size, with a white colour.
        frames().push_back(Frame{size, Point(), AABB(Point(), size), glm::vec4(1.0f)});
        setCurrentIndex(0);
        return;
    }
    Frame& frame = *currentFrame();
    // A rectangle that is no usable number counts as one without area.
    if (!(frame.textureRect.size.x > 0.0f && frame.textureRect.size.y > 0.0f &&
          isFiniteBox(frame.textureRect))) {
        // The replacement starts at the origin and takes the texture's size, else the box's own
        // size if usable, else the default of 64 by 64.
        Point corner = defaultSize;
        if (texture != nullptr) {
            corner = texture->getSize();
        } else if (frame.size.x > 0.0f && frame.size.y > 0.0f && isFinitePoint(frame.size)) {
            corner = frame.size;
        }
        frame.textureRect = AABB(Point(), corner);
    }
}

void Panel::prepare() {
    if (!rebuildNeeded()) {
        return;
    }
    // Lowered before the early return below, so an unusable box is emptied once and not retried
    // until something raises the flag again.
    setRebuildNeeded(false);
    ensureFrame();
    const Frame& frame = *currentFrame();
    if (!isFinitePoint(frame.size)) {
        // A box that is no usable number shows nothing.
        emptyMesh(*getModel());
        return;
    }
    const Point& o = frame.origin;
    // An origin with both coordinates in [0, 1] is a fraction of the box: (0.5, 0.5) on 200 by 100
    // becomes (100, 50). If either lies outside, as in (32, 0.5), both are taken as they are. (1,
    // 1) therefore means the far corner, not one pixel.
    const bool fraction = o.x >= 0.0f && o.x <= 1.0f && o.y >= 0.0f && o.y <= 1.0f;
    setOrigin(fraction ? Point(o.x * frame.size.x, o.y * frame.size.y) : o);
    switch (type_) {
    case Type::Stretched:
        prepareStretched();
        break;
    case Type::Sliced:
        prepareSliced();
        break;
    case Type::Cover:
        prepareCover();
        break;
    case Type::None:
        // Leaves the existing mesh as it is.
        break;
    }
}

vkr::Model& Panel::beginMesh(std::size_t vertices, std::size_t indices) {
    textureSize_ = textureSizeOrOne();
    vkr::Model& mesh = *getModel();
    // Sized on every build: the mesh may have been replaced by other geometry.
    mesh.vertices.resize(vertices);
    // Indices are appended by the builders, so old ones must go first; clearing keeps the storage.
    mesh.indices.clear();
    mesh.indices.reserve(indices);
    return mesh;
}

void Panel::finishMesh(vkr::Model& mesh) const {
    paintVertices(mesh, vertexColour());
    // paintVertices marks only the vertex data, so the indices need their own mark.
    mesh.indexCacheInvalid = true;
}

void Panel::prepareStretched() {
    vkr::Model& mesh = beginMesh(4, 6);
    const Frame& frame = *currentFrame();
    // Texture rectangles are in pixels: a span from 0 to 32 on a 64 pixel texture becomes 0 to
    // 0.5.
    const glm::vec2 divisor = vec(textureSize_);
    writeQuad(mesh.vertices.data(), {0.0f, 0.0f}, vec(frame.size),
              vec(frame.textureRect.min) / divisor, vec(frame.textureRect.max) / divisor);
    appendQuadIndices(mesh, 0, QuadSplit::TopLeftToBottomRight);
    finishMesh(mesh);
}

void Panel::prepareSliced() {
    // Nine quads of four vertices and six indices each.
    vkr::Model& mesh = beginMesh(36, 54);
    const Frame& frame = *currentFrame();
    const float w = frame.size.x;
    const float h = frame.size.y;
    const auto top = static_cast<float>(edges_[Top]);
    const auto right = static_cast<float>(edges_[Right]);
    const auto bottom = static_cast<float>(edges_[Bottom]);
    const auto left = static_cast<float>(edges_[Left]);
    // Grid lines of the slices: a width of 100 with left 10 and right 20 gives 0, 10, 80 and 100.
    const std::array<float, 4> columns{0.0f, left, w - right, w};
    const std::array<float, 4> rows{0.0f, top, h - bottom, h};
    const AABB& rect = frame.textureRect;
    std::array<std::uint32_t, 4> u{};
    u[0] = pixel(rect.min.x);
    u[1] = pixel(static_cast<float>(u[0]) + left);
    // The middle takes what the edges leave: a 64 pixel rectangle from 0 with left 10 and right 20
    // gives 0, 10, 44 and 64. If the edges exceed the rectangle, the negative middle wraps and the
    // sum still comes out right: 16 pixels with edges of 10 give 0, 10, 6 and 16.
    u[2] = u[1] + pixel(static_cast<float>(pixel(rect.max.x - rect.min.x)) - (left + right));
    u[3] = u[2] + edges_[Right];
    std::array<std::uint32_t, 4> v{};
    v[0] = pixel(rect.min.y);
    v[1] = pixel(static_cast<float>(v[0]) + top);
    v[2] = v[1] + pixel(static_cast<float>(pixel(rect.max.y - rect.min.y)) - (top + bottom));
    v[3] = v[2] + edges_[Bottom];
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t base = (r * 3 + c) * 4;
            writeQuad(&mesh.vertices[base], {columns[c], rows[r]}, {columns[c + 1], rows[r + 1]},
                      glm::vec2(static_cast<float>(u[c]), static_cast<float>(v[r])) /
                          vec(textureSize_),
                      glm::vec2(static_cast<float>(u[c + 1]), static_cast<float>(v[r + 1])) /
                          vec(textureSize_));
            appendQuadIndices(mesh, base, QuadSplit::TopLeftToBottomRight);
        }
    }
    // Edges of width 0 leave slices without area.
    dropCollapsedTriangles(mesh);
    // Comes after the removal, so that only the remaining vertices are painted.
    finishMesh(mesh);
}

void Panel::prepareCover() {
    vkr::Model& mesh = beginMesh(4, 6);
    const Frame& frame = *currentFrame();
    const float w = frame.size.x;
    const float h = frame.size.y;
    const AABB& rect = frame.textureRect;
    const float rw = rect.max.x - rect.min.x;
    const float rh = rect.max.y - rect.min.y;
    const auto top = static_cast<float>(edges_[Top]);
    const auto right = static_cast<float>(edges_[Right]);
    const auto bottom = static_cast<float>(edges_[Bottom]);
    const auto left = static_cast<float>(edges_[Left]);
    // The insets cut the picture as well as the box, in proportion, so the visible part is not
    // squeezed: with a box 100 wide and a rectangle 64 wide, a left inset of 10 skips 6.4 pixels
    // of texture.
    writeQuad(mesh.vertices.data(), {left, top}, {w - right, h - bottom},
              glm::vec2(rect.min.x + insetShare(rw, left, w), rect.min.y + insetShare(rh, top, h)) /
                  vec(textureSize_),
              glm::vec2(rect.max.x - insetShare(rw, right, w),
                        rect.max.y - insetShare(rh, bottom, h)) /
                  vec(textureSize_));
    appendQuadIndices(mesh, 0, QuadSplit::TopLeftToBottomRight);
    finishMesh(mesh);
}

} // namespace Vorel
