#pragma once

#include "app/Angle.h"
#include "app/Point.h"

#include <cstdint>
#include <glm/mat4x4.hpp>

namespace vk {

// The 2D transform of a drawable: a point p maps to
// S * R * (p - origin) + origin + position, with z negated. The matrix is
// cached until a value changes. Not synchronised: the getter writes the cache.
class Transformable {
public:
    Transformable();
    virtual ~Transformable() = default;

    void setPosition(float x, float y) { setPosition(Point(x, y)); }
    void setPosition(const Point& position);
    void setRotation(Angle rotation);
    void setScale(float x, float y) { setScale(Point(x, y)); }
    void setScale(const Point& scale);
    void setOrigin(float x, float y) { setOrigin(Point(x, y)); }
    void setOrigin(const Point& origin);

    const Point& getPosition() const { return position_; }
    const Point& getScale() const { return scale_; }
    const Point& getOrigin() const { return origin_; }
    Angle getRotation() const { return rotation_; }

    void move(float dx, float dy) { move(Point(dx, dy)); }
    void move(const Point& delta);
    // Adds the delta as converted to single precision.
    void rotate(Angle delta);
    void scale(float fx, float fy) { scale(Point(fx, fy)); }
    void scale(const Point& factors);

    const glm::mat4& getTransform() const;
    // Changes with every change of the values, and differs between any two
    // objects whose values were set separately: equal stamps mean equal
    // matrices without comparing them.
    std::uint64_t getStateStamp() const { return stamp_; }
    // No singularity check: a zero scale gives non-finite entries. Made on
    // every call: few ask, and a cached one would make every renderable larger.
    glm::mat4 getInverseTransform() const;

private:
    void markDirty();

    // The stamp, the values and the matrix share the first cache lines.
    std::uint64_t stamp_;
    Point origin_{0.0f, 0.0f};
    Point position_{0.0f, 0.0f};
    Angle rotation_{1, 0.0};
    Point scale_{1.0f, 1.0f};
    mutable bool transformDirty_ = true;
    mutable glm::mat4 transform_{0.0f};
};

} // namespace vk
