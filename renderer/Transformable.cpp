#include "renderer/Transformable.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <glm/matrix.hpp>

namespace vk {

namespace {

// Shared by every object, so that no two states ever get the same stamp;
// renderables may be built on other threads.
std::uint64_t nextStamp() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Bit for bit: -0.0 and 0.0 give different matrices, a NaN stays a NaN.
bool sameBits(const Point& a, const Point& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y);
}

} // namespace

Transformable::Transformable()
    : stamp_(nextStamp()) {}

// Setting what is already there keeps the cached matrices: animations set
// every value on every frame.
void Transformable::setPosition(const Point& position) {
    if (!sameBits(position_, position)) {
        position_ = position;
        markDirty();
    }
}

void Transformable::setRotation(Angle rotation) {
    const bool same = std::bit_cast<std::uint64_t>(rotation_.value) ==
                      std::bit_cast<std::uint64_t>(rotation.value);
    rotation_ = rotation;
    if (!same) {
        markDirty();
    }
}

void Transformable::setScale(const Point& scale) {
    if (!sameBits(scale_, scale)) {
        scale_ = scale;
        markDirty();
    }
}

void Transformable::setOrigin(const Point& origin) {
    if (!sameBits(origin_, origin)) {
        origin_ = origin;
        markDirty();
    }
}

void Transformable::move(const Point& delta) {
    setPosition(Point(position_.x + delta.x, position_.y + delta.y));
}

void Transformable::rotate(Angle delta) {
    setRotation(Angle{1, rotation_.value + static_cast<double>(static_cast<float>(delta.value))});
}

void Transformable::scale(const Point& factors) {
    setScale(Point(scale_.x * factors.x, scale_.y * factors.y));
}

const glm::mat4& Transformable::getTransform() const {
    if (transformDirty_) {
        const float r = static_cast<float>(rotation_.value);
        // Most things never turn: cos(+0) and sin(+0) are exactly 1 and +0.
        const bool unturned = std::bit_cast<std::uint32_t>(r) == 0;
        const float c = unturned ? 1.0f : std::cos(r);
        const float s = unturned ? 0.0f : std::sin(r);
        const float sx = scale_.x;
        const float sy = scale_.y;
        const float ox = origin_.x;
        const float oy = origin_.y;
        transform_ = glm::mat4(sx * c, sy * s, 0.0f, 0.0f, -sx * s, sy * c, 0.0f, 0.0f, 0.0f, 0.0f,
                               -1.0f, 0.0f, position_.x + ox - (sx * c * ox - sx * s * oy),
                               position_.y + oy - (sy * s * ox + sy * c * oy), 0.0f, 1.0f);
        transformDirty_ = false;
    }
    return transform_;
}

glm::mat4 Transformable::getInverseTransform() const {
    return glm::inverse(getTransform());
}

void Transformable::markDirty() {
    stamp_ = nextStamp();
    transformDirty_ = true;
}

} // namespace vk
