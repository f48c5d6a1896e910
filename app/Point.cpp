/*
 * Arithmetic on points: directions, distances, rotation, interpolation, projection onto a line and
 * path thinning. Bearings drive the thinning, and distances drive the unit direction. Computed
 * coordinates return through the validating constructor, so a step such as infinity over infinity
 * ends as (0, 0) instead of spreading NaN.
 */
#include "app/Point.h"

#include "app/FloatNarrowing.h"

#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

const Point Point::North{0.0f, -1.0f};
const Point Point::South{0.0f, 1.0f};
const Point Point::West{-1.0f, 0.0f};
const Point Point::East{1.0f, 0.0f};
const Point Point::NorthWest{-1.0f, -1.0f};
const Point Point::NorthEast{1.0f, -1.0f};
const Point Point::SouthWest{-1.0f, 1.0f};
const Point Point::SouthEast{1.0f, 1.0f};
// The arrays copy the constants above during static initialisation, so they must stay below them
// in this file.
const std::array<Point, 4> Point::Cardinal4{North, South, West, East};
const std::array<Point, 8> Point::Cardinal8{North,     South,     West,      East,
                                            NorthWest, NorthEast, SouthWest, SouthEast};

namespace {

// A negative limit yields the limit itself: value 0 with limit -2 first becomes 2, then -2.
float clamped(float value, float limit) {
    if (value < -limit) {
        value = -limit;
    }
    if (limit < value) {
        value = limit;
    }
    return value;
}

// Compared as truncated floats rather than integers so that a NaN bearing
// (from infinite coordinates) is well defined: it never matches, the point stays.
float wholeDegrees(const Angle& angle) {
    // Truncation makes one-degree bins: 90.1 and 90.9 match, while 89.9 and 90.1 do not.
    return std::trunc(angle.degrees());
}

std::string coordinateText(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::fixed << std::setprecision(3) << static_cast<double>(value);
    std::string text = out.str();
    // Infinities print without a point and skip the trimming. -0.0004 goes from "-0.000" through
    // "-0." to "-0", which the return turns into "0".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text == "-0" ? "0" : text;
}

} // namespace

Angle Point::bearing(const Point& other) const {
    // Passing x first and y negated puts zero at north and makes angles grow clockwise: a point
    // due east gives atan2(1, 0), a quarter turn.
    const float r = std::atan2(other.x - x, y - other.y);
    const double radians = r < 0.0f ? static_cast<double>(r) + Angle::fullTurn : r;
    // A tiny negative angle plus a full turn rounds up to the full turn: north.
    return {1, radians >= Angle::fullTurn ? 0.0 : radians};
}

double Point::to(const Point& other) const {
    // Squaring in double cannot overflow, but the subtraction is still done in float and can reach
    // infinity.
    const double dx = other.x - x;
    const double dy = other.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

double Point::dot(const Point& other) const {
    return x * other.x + y * other.y;
}

Angle Point::between(const Point& other) const {
    const double d = dot(other);
    const double c = x * other.y - y * other.x;
    const double a = std::atan2(c, d);
    // With y down, a positive atan2 is clockwise, hence the flip. East to North has cross product
    // -1 and dot product 0, giving a quarter turn; equal directions give a full turn, not 0.
    return {1, a < 0.0 ? -a : Angle::fullTurn - a};
}

bool Point::within(const Point& other, double radius) const {
    const float dx = other.x - x;
    const float dy = other.y - y;
    // Strict: an offset of (3, 4) is not within radius 5, and radius 0 contains nothing.
    return radius * radius > dx * dx + dy * dy;
}

Point Point::rotate(const Angle& angle) const {
    const float theta = narrowToFloat(angle.value);
    const float s = std::sin(theta);
    const float c = std::cos(theta);
    // Positive angles turn clockwise on screen, as in bearing but opposite to between: East by a
    // quarter turn becomes South.
    return {x * c - y * s, x * s + y * c};
}

// Validated once, on the result: a NaN difference must not be replaced by
// (0, 0) halfway and then leave an infinite point behind.
Point Point::lerp(const Point& other, float t) const {
    // t is not clamped, so values outside 0 to 1 extrapolate beyond the two points.
    return {x + (other.x - x) * t, y + (other.y - y) * t};
}

Point Point::lerp(const Point& other, double t) const {
    return {narrowToFloat(x + (other.x - x) * t), narrowToFloat(y + (other.y - y) * t)};
}

Point Point::aroundZero(Point size) const {
    return *this - size * 0.5f;
}

Point Point::random() const {
    // One shared factor keeps the direction. A draw of 2^31 - 1 rounds up in float, so the factor
    // can be exactly 1.
    const float factor = static_cast<float>(std::rand()) * 0x1p-31f;
    return {x * factor, y * factor};
}

Point Point::invSquare(float f) const {
    // With f zero the factor is infinite: (3, 4) becomes infinite, but (3, 0) becomes (0, 0)
    // because 0 times infinity is NaN.
    const double factor = 1.0 / (static_cast<double>(f) * f);
    return {narrowToFloat(x * factor), narrowToFloat(y * factor)};
}

Point Point::clip(float a, float b) const {
    return {clamped(x, a), clamped(y, b)};
}

Point Point::directionTo(const Point& other) const {
    const double distance = to(other);
    if (distance == 0.0) {
        return {};
    }
    return {static_cast<float>((other.x - x) / distance),
            static_cast<float>((other.y - y) / distance)};
}

Point Point::closestPointOnLine(const Point& a, const Point& b) const {
    // Vertical and horizontal lines are answered directly, since the slope or its normal would
    // divide by zero.
    if (b.x == a.x) {
        return {b.x, y};
    }
    if (a.y == b.y) {
        return {x, b.y};
    }
    // Line equations with y negated (y up), as slope and intercept.
    const float slope = (a.y - b.y) / (b.x - a.x);
    const float normalSlope = -1.0f / slope;
    const float lineIntercept = -b.y - b.x * slope;
    const float normalIntercept = -y - x * normalSlope;
    // The two slopes have opposite signs, so the divisor is not zero. For the line (0, 0) to (2,
    // 2) and the point (2, 0), the slopes are -1 and 1, the intercepts 0 and -2, and the foot is
    // (1, 1).
    const float footX = (lineIntercept - normalIntercept) / (normalSlope - slope);
    return {footX, -(normalSlope * footX + normalIntercept)};
}

Point Point::min(const Point& a, const Point& b) {
    return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y};
}

Point Point::max(const Point& a, const Point& b) {
    return {a.x < b.x ? b.x : a.x, a.y < b.y ? b.y : a.y};
}

std::vector<Point> Point::refinePath(const std::vector<Point>& path) {
    if (path.size() < 2) {
        return path;
    }
    std::vector<Point> refined{path.front()};
    // The run's bearing moves only when a point is kept, so a gentle curve
    // keeps a point each time its accumulated turn crosses a whole degree.
    Angle run = path[0].bearing(path[1]);
    Point previous = path[1];
    for (auto next = path.begin() + 2; next != path.end(); ++next) {
        const Angle step = previous.bearing(*next);
        // For (0, 0), (1, 0), (2, 0), (2, 1) the bearing goes from 90 to 180 at (2, 0), so only
        // (1, 0) is dropped. A repeated point has bearing 0 and counts as a turn unless the run
        // already heads north.
        if (wholeDegrees(step) != wholeDegrees(run)) {
            refined.push_back(previous);
            run = step;
        }
        previous = *next;
    }
    refined.push_back(previous);
    return refined;
}

Point::operator std::string() const {
    return "(X: " + coordinateText(x) + " Y: " + coordinateText(y) + ")";
}
