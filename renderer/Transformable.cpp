#include "renderer/Transformable.h"

#include <cmath>
#include <glm/matrix.hpp>

namespace vk {

void Transformable::setPosition(const Point& position) {
    position_ = position;
    markDirty();
}

void Transformable::setRotation(Angle rotation) {
    rotation_ = rotation;
    markDirty();
}

void Transformable::setScale(const Point& scale) {
    scale_ = scale;
    markDirty();
}

void Transformable::setOrigin(const Point& origin) {
    origin_ = origin;
    markDirty();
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
        const float c = std::cos(r);
        const float s = std::sin(r);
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

const glm::mat4& Transformable::getInverseTransform() const {
    if (inverseDirty_) {
        inverse_ = glm::inverse(getTransform());
        inverseDirty_ = false;
    }
    return inverse_;
}

void Transformable::markDirty() {
    transformDirty_ = true;
    inverseDirty_ = true;
}

} // namespace vk
