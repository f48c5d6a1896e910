/*
 * Checks that a box built from two opposite corners gets the right minimum, maximum, size, half
 * size and centre, whatever order the corners come in, and also when the box is empty or infinite.
 */
#include "app/AABB.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

namespace {

using XY = std::pair<float, float>;
XY xy(const Point& p) {
    return {p.x, p.y};
}

TEST(AabbFromCorners, NormalisesCornersInAnyOrder) {
    const struct {
        const char* name;
        Point a, b;
    } cases[] = {
        {"min first", {-2, 1}, {4, 5}},
        {"max first", {4, 5}, {-2, 1}},
        {"other diagonal", {-2, 5}, {4, 1}},
        {"other diagonal reversed", {4, 1}, {-2, 5}},
    };
    // Each case spans -2 to 4 and 1 to 5: the size is 6 by 4, and the centre is (-2 + 4) / 2 = 1
    // and (1 + 5) / 2 = 3.
    for (const auto& c : cases) {
        const AABB box(c.a, c.b);
        EXPECT_EQ(xy(box.min), XY(-2, 1)) << c.name;
        EXPECT_EQ(xy(box.max), XY(4, 5)) << c.name;
        EXPECT_EQ(xy(box.size), XY(6, 4)) << c.name;
        EXPECT_EQ(xy(box.halfSize), XY(3, 2)) << c.name;
        EXPECT_EQ(xy(box.centre), XY(1, 3)) << c.name;
    }
}

TEST(AabbFromCorners, DefaultAndDegenerateBoxesAreZeroSized) {
    const AABB empty;
    const AABB dot(Point(3, 3), Point(3, 3));
    for (const AABB* box : {&empty, &dot}) {
        EXPECT_EQ(xy(box->size), XY(0, 0));
        EXPECT_EQ(xy(box->halfSize), XY(0, 0));
        // Only `dot` has known corners here, so the shared check compares the centre with the
        // box's own minimum.
        EXPECT_EQ(box->centre, box->min);
    }
    EXPECT_EQ(xy(dot.centre), XY(3, 3));
}

TEST(AabbFromCorners, InfiniteExtentValidatesDerivedPoints) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const AABB box(Point(-inf, 0), Point(inf, 2));
    EXPECT_EQ(xy(box.min), XY(-inf, 0));
    EXPECT_EQ(xy(box.size), XY(inf, 2));
    // -inf + inf is NaN: the centre becomes the origin rather than NaN.
    EXPECT_EQ(xy(box.centre), XY(0, 0));
}

} // namespace
