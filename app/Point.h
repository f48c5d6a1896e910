#pragma once

#include "app/Angle.h"

#include <array>
#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

// Two-dimensional value in screen coordinates: x grows to the right, y grows
// downwards, so north is negative y. Every point built or computed here is
// validated: a NaN coordinate turns the whole point into (0, 0), while
// infinities pass.
struct Point {
    float x = 0.0f;
    float y = 0.0f;

    static const Point North;
    static const Point South;
    static const Point West;
    static const Point East;
    static const Point NorthWest;
    static const Point NorthEast;
    static const Point SouthWest;
    static const Point SouthEast;
    static const std::array<Point, 4> Cardinal4;
    static const std::array<Point, 8> Cardinal8;

    Point() = default;
    Point(float x, float y)
        : x(x)
        , y(y) {
        validate();
    }

    void validate() {
        if (std::isnan(x) || std::isnan(y)) {
            zero();
        }
    }
    void zero() {
        x = 0.0f;
        y = 0.0f;
    }

    // Clockwise from north, in [0, 2pi); identical points give 0.
    Angle bearing(const Point& other) const;
    Angle bearingTo(const Point& other) const { return bearing(other); }
    double to(const Point& other) const;
    double dot(const Point& other) const;
    // Counter-clockwise on screen from this vector to the other, in (0, 2pi].
    Angle between(const Point& other) const;
    bool within(const Point& other, double radius) const;
    Point rotate(const Angle& angle) const;
    Point lerp(const Point& other, float t) const;
    Point lerp(const Point& other, double t) const;
    static Point lerp(const Point& a, const Point& b, float t) { return a.lerp(b, t); }
    float length() const { return std::sqrt(x * x + y * y); }
    Point abs() const { return {std::abs(x), std::abs(y)}; }
    Point aroundZero(Point size) const;
    // Scales by one factor from the C library generator, which nobody seeds.
    Point random() const;
    Point invSquare(float f) const;
    Point clip(float a, float b) const;
    Point clip(float f) const { return clip(f, f); }
    Point directionTo(const Point& other) const;
    // The foot of the perpendicular on the infinite line through a and b.
    Point closestPointOnLine(const Point& a, const Point& b) const;
    static Point min(const Point& a, const Point& b);
    static Point max(const Point& a, const Point& b);
    // Keeps the first and last points and every point where the whole-degree
    // bearing of the path changes.
    static std::vector<Point> refinePath(const std::vector<Point>& path);

    // "(X: 1.5 Y: -2)": at most three decimals, trailing zeros dropped.
    explicit operator std::string() const;

    bool operator==(const Point& other) const = default;
};

static_assert(sizeof(Point) == 8 && std::is_trivially_copyable_v<Point>,
              "Point is passed and stored as a plain 8-byte value");

inline Point operator+(const Point& a, const Point& b) {
    return {a.x + b.x, a.y + b.y};
}
inline Point operator-(const Point& a, const Point& b) {
    return {a.x - b.x, a.y - b.y};
}
inline Point operator*(const Point& a, const Point& b) {
    return {a.x * b.x, a.y * b.y};
}
inline Point operator*(const Point& a, float factor) {
    return {a.x * factor, a.y * factor};
}
inline Point operator/(const Point& a, float divisor) {
    return {a.x / divisor, a.y / divisor};
}
