/*
 * Keeps a line's settings and turns them into a mesh when it is drawn. Setters change the settings
 * and their version under the mutex. A render call reads a small header, makes a key of the
 * version and the matrices that shape the strip, and goes through three stages: base vertices from
 * buildStrip, a staged copy with the opacity, and the mesh hand-off. Each stage has its own key,
 * so finished work is skipped and a failed step is tried again by a later draw.
 */
#include "scene/Polyline.h"

#include "scene/MeshBuilding.h"

#include <algorithm>
#include <cmath>

namespace Vorel {

namespace {

// A width that is no usable number (negative, NaN, infinite) counts as 0.
float positiveOrZero(float width) {
    return width > 0.0f && std::isfinite(width) ? width : 0.0f;
}

// Points that are no usable number are left out and widths that are none count
// as absent, so the strip never carries a NaN or an infinity.
void dropNonFinite(std::vector<Polyline::PointStyle>& points) {
    std::erase_if(points,
                  [](const Polyline::PointStyle& point) { return !isFinitePoint(point.position); });
    for (Polyline::PointStyle& point : points) {
        // A finite negative width stays present; buildOffsets later treats it as 0.
        if (point.width && !std::isfinite(*point.width)) {
            point.width.reset();
        }
    }
}

glm::mat4 withoutTranslation(glm::mat4 m) {
    m[3][0] = 0.0f;
    m[3][1] = 0.0f;
    m[3][2] = 0.0f;
    return m;
}

bool sameKey(const std::optional<Polyline::GeometryKey>& stored, const Polyline::GeometryKey& key) {
    return stored.has_value() && Polyline::geometryKeyEqual(*stored, key);
}

} // namespace

Polyline::Polyline(float width, const glm::vec4& colour, WidthSpace widthSpace)
    : Renderable(Type::Polyline)
    , width_(positiveOrZero(width))
    , colour_(colour)
    , widthSpace_(widthSpace) {}

void Polyline::setPoints(std::vector<PointStyle> points) {
    // Cuts before filtering, so unusable points within the limit still use up places.
    if (points.size() > maxPoints) {
        points.resize(maxPoints);
    }
    dropNonFinite(points);
    // Bounds and the world flag are worked out before locking, so the mutex is held only for the
    // assignments.
    AABB bounds;
    bool world = false;
    if (!points.empty()) {
        Point low = points[0].position;
        Point high = low;
        for (const PointStyle& point : points) {
            low = Point::min(low, point.position);
            high = Point::max(high, point.position);
            world = world || point.space == 1;
        }
        bounds = AABB(low, high);
    }
    const std::lock_guard lock(mutex_);
    points_ = std::move(points);
    ++settingsVersion_;
    hasWorldPoints_ = world;
    pointBounds_ = bounds;
}

void Polyline::setWorldOrigin(const Point& origin) {
    const std::lock_guard lock(mutex_);
    // A NaN origin compares unequal, so the finite test is what rejects it. Without world points
    // the strip ignores the origin; a later setPoints raises the version anyway and picks up the
    // stored origin.
    if ((origin.x == worldOrigin_.x && origin.y == worldOrigin_.y) || !isFinitePoint(origin)) {
        return;
    }
    worldOrigin_ = origin;
    if (hasWorldPoints_) {
        ++settingsVersion_;
    }
}

void Polyline::setWidth(float width) {
    const std::lock_guard lock(mutex_);
    // Raised under the same lock as the value, so no snapshot pairs a new width with an old
    // version. Setting an equal width counts as a change too.
    ++settingsVersion_;
    width_ = positiveOrZero(width);
}

void Polyline::setColour(const glm::vec4& colour) {
    const std::lock_guard lock(mutex_);
    ++settingsVersion_;
    colour_ = colour;
}

void Polyline::setWidthSpace(WidthSpace widthSpace) {
    const std::lock_guard lock(mutex_);
    ++settingsVersion_;
    widthSpace_ = widthSpace;
}

float Polyline::getWidth() const {
    const std::lock_guard lock(mutex_);
    return width_;
}

glm::vec4 Polyline::getColour() const {
    const std::lock_guard lock(mutex_);
    return colour_;
}

Polyline::WidthSpace Polyline::getWidthSpace() const {
    const std::lock_guard lock(mutex_);
    return widthSpace_;
}

// Copies everything under one lock, so points, styles and version belong together. Copying the
// points is costly, so updateGeometry polls stateHeader and comes here only to rebuild.
Polyline::Snapshot Polyline::snapshot() const {
    const std::lock_guard lock(mutex_);
    return {points_, worldOrigin_, width_, colour_, {widthSpace_, settingsVersion_, hasWorldPoints_}};
}

Polyline::StateHeader Polyline::stateHeader() const {
    const std::lock_guard lock(mutex_);
    return {widthSpace_, settingsVersion_, hasWorldPoints_};
}

bool Polyline::matrixEqual(const glm::mat4& a, const glm::mat4& b) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Exact comparison: a NaN differs from itself, so a key matrix holding one never
            // matches and its geometry is not reused.
            if (!(a[column][row] == b[column][row])) {
                return false;
            }
        }
    }
    return true;
}

bool Polyline::geometryKeyEqual(const GeometryKey& a, const GeometryKey& b) {
    return a.settingsVersion == b.settingsVersion && a.widthSpace == b.widthSpace &&
           a.viewportWidth == b.viewportWidth && a.viewportHeight == b.viewportHeight &&
           matrixEqual(a.parent, b.parent) && matrixEqual(a.local, b.local) &&
           matrixEqual(a.projection, b.projection);
}

std::uint64_t Polyline::getContentVersion() const {
    const std::lock_guard lock(mutex_);
    return settingsVersion_ + publishCounter_ + textureVersion();
}

AABB Polyline::getLocalBoundsAABB() const {
    const std::lock_guard lock(mutex_);
    return AABB(pointBounds_.min, pointBounds_.max);
}

AABB Polyline::getGlobalBoundsAABB() const {
    return getLocalBoundsAABB();
}

void Polyline::prepare() {}

std::optional<glm::vec4> Polyline::uniformColour() const {
    return glm::vec4(1.0f, 1.0f, 1.0f, getEffectiveOpacity());
}

void Polyline::render(DrawTarget& target, glm::mat4 parent) {
    if (!isEnabled()) {
        return;
    }
    // Must run before the base class draws, so that a strip published here is already in place.
    updateGeometry(target, parent, target.getLogicalToNDCTransform());
    Renderable::render(target, parent);
}

void Polyline::render(DrawTarget& target, glm::mat4 parent, glm::mat4 projection) {
    if (!isEnabled()) {
        return;
    }
    updateGeometry(target, parent, projection);
    Renderable::render(target, parent, projection);
}

Polyline::GeometryKey Polyline::keyFor(const StateHeader& header, const glm::mat4& parent,
                                       const glm::mat4& local, const glm::mat4& projection,
                                       int width, int height) const {
    GeometryKey key;
    key.settingsVersion = header.settingsVersion;
    key.widthSpace = header.widthSpace == WidthSpace::Screen ? WidthSpace::Screen : WidthSpace::Local;
    if (key.widthSpace == WidthSpace::Screen) {
        key.parent = parent;
        key.local = local;
        key.projection = projection;
        key.viewportWidth = width;
        key.viewportHeight = height;
    } else {
        // Translations move the strip without changing its local shape.
        key.parent = withoutTranslation(parent);
        // World points skip the local matrix, so bringing them into local coordinates undoes its
        // translation: with a local shift of 10, a world point at 30 lands at 20. The projection
        // cancels out for local widths and stays at its default.
        key.local = header.hasWorldPoints ? local : withoutTranslation(local);
    }
    return key;
}

bool Polyline::rebuild(const StateHeader& header, const GeometryKey& key, const glm::mat4& parent,
                       const glm::mat4& local, const glm::mat4& projection) {
    const Snapshot settings = snapshot();
    // The settings changed since the header was read, so this build would not match its key.
    // Nothing is stored and a later draw starts over.
    if (settings.header.settingsVersion != header.settingsVersion) {
        return false;
    }
    polyline_detail::StripInput input;
    input.points.reserve(settings.points.size());
    for (const PointStyle& point : settings.points) {
        input.points.push_back({glm::vec2(point.position.x, point.position.y), point.space == 1,
                                point.width, point.colour});
    }
    input.worldOrigin = glm::vec2(settings.worldOrigin.x, settings.worldOrigin.y);
    input.width = settings.width;
    input.colour = settings.colour;
    input.screenWidths = key.widthSpace == WidthSpace::Screen;
    input.parent = parent;
    input.local = local;
    input.projection = projection;
    input.viewportWidth = std::max(key.viewportWidth, 1);
    input.viewportHeight = std::max(key.viewportHeight, 1);
    if (settings.points.size() < 2) {
        baseVertices_.clear();
        baseIndices_.clear();
    } else {
        polyline_detail::buildStrip(input, baseVertices_, baseIndices_);
    }
    builtKey_ = key;
    return true;
}

bool Polyline::publishStaged() {
    return tryUpdateModel([this](vkr::Model& mesh) {
        // Both sizes must be compared before the move empties the staged vertices. The indices are
        // copied, not moved, because buildStrip keeps them while their count stays the same.
        const bool vertexSizeChanged = mesh.vertices.size() != stagedVertices_.size();
        const bool indexSizeChanged = mesh.indices.size() != baseIndices_.size();
        mesh.vertices = std::move(stagedVertices_);
        stagedVertices_.clear();
        if (indexSizeChanged) {
            mesh.indices = baseIndices_;
            mesh.indexCacheInvalid = true;
        }
        mesh.cacheInvalid = true;
        // A destroy request that is still pending is kept, even if this update changes no size.
        mesh.cacheDestroy = mesh.cacheDestroy || vertexSizeChanged || indexSizeChanged;
    });
}

void Polyline::updateGeometry(DrawTarget& target, const glm::mat4& parent,
                              const glm::mat4& projection) {
    const StateHeader header = stateHeader();
    const glm::mat4 local = getTransform() * getAnimationTransform();
    const int width = std::max(target.getRenderWidth(), 1);
    const int height = std::max(target.getRenderHeight(), 1);
    const float opacity = nextDrawPaintOpacity();
    const GeometryKey key = keyFor(header, parent, local, projection, width, height);
    if (sameKey(publishedKey_, key) && opacity == publishedOpacity_) {
        return;
    }
    if (!sameKey(builtKey_, key) && !rebuild(header, key, parent, local, projection)) {
        return;
    }
    if (!(sameKey(stagedKey_, key) && opacity == stagedOpacity_)) {
        // Starts from the base vertices each time, so opacities do not multiply up: going from 0.5
        // to 0.25 gives a vertex of alpha 1 the value 0.25, not 0.125.
        stagedVertices_ = baseVertices_;
        for (vkr::Vertex& vertex : stagedVertices_) {
            vertex.a *= opacity;
        }
        stagedKey_ = key;
        stagedOpacity_ = opacity;
    }
    // On failure the staged key stays, so the next draw with the same key and opacity only repeats
    // the hand-off.
    if (!publishStaged()) {
        return;
    }
    publishedKey_ = key;
    publishedOpacity_ = opacity;
    // The hand-off moved the staged vertices away, so their key must not match any more.
    stagedKey_.reset();
    // Only the counter needs the lock, because getContentVersion reads it under this mutex.
    const std::lock_guard lock(mutex_);
    ++publishCounter_;
}

} // namespace Vorel
