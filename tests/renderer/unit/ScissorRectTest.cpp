/*
 * Tests the two ways scissor rectangles are made: by intersecting two of them, and by covering a
 * transformed box with whole pixels. Both must yield what Vulkan accepts, with no negative offset
 * and no edge beyond the signed 32-bit range. Where nothing is left, the result is all zeros,
 * offset included.
 */
#include "renderer/ScissorRect.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Vorel::ScissorRect;

// Flat counterpart of VkRect2D, so expected values can be written as one braced row.
struct Rect {
    std::int32_t x, y;
    std::uint32_t width, height;
};

::testing::AssertionResult rectIs(const VkRect2D& actual, const Rect& expected) {
    if (actual.offset.x == expected.x && actual.offset.y == expected.y &&
        actual.extent.width == expected.width && actual.extent.height == expected.height)
        return ::testing::AssertionSuccess();
    // Prints the actual rectangle, since VkRect2D has no output operator for the test's message.
    return ::testing::AssertionFailure()
           << "(" << actual.offset.x << ", " << actual.offset.y << ", " << actual.extent.width
           << ", " << actual.extent.height << ")";
}

VkRect2D rect(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height) {
    return {{x, y}, {width, height}};
}

TEST(ScissorRectTest, IntersectionsKeepTheOverlapOrNothing) {
    struct Case {
        VkRect2D a, b;
        Rect expected;
    };
    // Rectangles that merely touch, as at x = 100, share no pixel. In the last row the right edge
    // is clamped to 2147483647, which leaves 2147483647 - 2147483000 = 647 of the width.
    const Case cases[] = {
        {rect(0, 0, 100, 100), rect(50, 20, 100, 10), {50, 20, 50, 10}},
        {rect(0, 0, 100, 100), rect(100, 0, 10, 10), {0, 0, 0, 0}},
        {rect(10, 10, 5, 5), rect(0, 0, 0, 0), {0, 0, 0, 0}},
        // Sums beyond 32 bits are taken in 64 bits and clamped.
        {rect(2147483000, 0, 4000000000u, 10), rect(0, 0, 4294967295u, 5),
         {2147483000, 0, 647, 5}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(rectIs(ScissorRect::intersect(c.a, c.b), c.expected));
}

TEST(ScissorRectTest, CoverRoundsOutwardsScalesAndRejectsWhatIsNotFinite) {
    const AABB box(Point{10.25f, 20.5f}, Point{30.75f, 40.0f});
    // Low edges round down and high edges up: x from 10.25 to 30.75 covers 10 to 31, so the width
    // is 21.
    EXPECT_TRUE(rectIs(ScissorRect::cover(box, glm::mat4(1.0f), 1), {10, 20, 21, 20}));
    // A scale of 0 counts as 1.
    EXPECT_TRUE(rectIs(ScissorRect::cover(box, glm::mat4(1.0f), 0), {10, 20, 21, 20}));
    // Scaling comes before rounding: the top edge is 20.5 * 2 = 41, where rounding first would
    // give 40.
    EXPECT_TRUE(rectIs(ScissorRect::cover(box, glm::mat4(1.0f), 2), {20, 41, 42, 39}));
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(-20.0f, 5.0f, 0.0f));
    // The left edge lands at -9.75 and is cut to 0; the right one at 10.75 rounds to 11, so the
    // width shrinks with the cut.
    EXPECT_TRUE(rectIs(ScissorRect::cover(box, moved, 1), {0, 25, 11, 20}));
    // A quarter turn takes (x, y) to (-y, x), so the 10 by 20 box spans x from -20 to 0; moved by
    // 50 it covers 30 to 50 and is 10 high.
    const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(0, 0, 1));
    EXPECT_TRUE(rectIs(ScissorRect::cover(AABB(Point{0, 0}, Point{10, 20}),
                                          glm::translate(glm::mat4(1.0f), glm::vec3(50, 0, 0)) *
                                              turned,
                                          1),
                       {30, 0, 20, 10}));
    glm::mat4 broken(1.0f);
    // Column 3, row 0 is the x translation, so NaN reaches each corner's x.
    broken[3][0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(rectIs(ScissorRect::cover(box, broken, 1), {0, 0, 0, 0}));
    // Finite, though four times 3e38 exceeds the float range: such a box is clamped, not rejected
    // like the NaN above.
    const AABB huge(Point{0, 0}, Point{3e38f, 3e38f});
    EXPECT_TRUE(rectIs(ScissorRect::cover(huge, glm::mat4(1.0f), 4),
                       {0, 0, 2147483647u, 2147483647u}));
    // A box without width is empty despite its height.
    EXPECT_TRUE(rectIs(ScissorRect::cover(AABB(Point{5, 5}, Point{5, 9}), glm::mat4(1.0f), 1),
                       {0, 0, 0, 0}));
}

} // namespace
