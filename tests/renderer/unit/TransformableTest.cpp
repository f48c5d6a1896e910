/*
 * Tests a 2D transform made of position, rotation, scale and origin, together with its inverse and
 * a stamp that changes with its values. Points are sent through the resulting matrix, which pins
 * the order of operations: move the origin to zero, rotate, scale, move the origin back, then add
 * the position. Setters have to keep the matrix, the inverse and the stamp in step.
 */
#include "renderer/Transformable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vk {
namespace {

// Absorbs float error: the cosine of a quarter turn does not come out as exactly 0.
constexpr float tolerance = 1e-5f;

::testing::AssertionResult mapsTo(const glm::mat4& m, float x, float y, float ex, float ey) {
    // With w = 1 the translation takes part.
    const glm::vec4 p = m * glm::vec4(x, y, 0.0f, 1.0f);
    if (std::abs(p.x - ex) < tolerance && std::abs(p.y - ey) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << x << ", " << y << ") maps to (" << p.x << ", "
                                         << p.y << "), expected (" << ex << ", " << ey << ")";
}

TEST(TransformableTest, DefaultIsIdentityWithZNegated) {
    const Transformable t;
    // GLM takes the values column by column; being symmetric, this matrix reads the same either
    // way.
    EXPECT_EQ(t.getTransform(), glm::mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1));
}

TEST(TransformableTest, RotatesAboutTheOriginAndScalesAlongParentAxes) {
    Transformable pivoted;
    pivoted.setOrigin(10, 0);
    pivoted.setRotation(Angle{1, std::numbers::pi / 2});
    EXPECT_TRUE(mapsTo(pivoted.getTransform(), 10, 0, 10, 0));
    // The point is (1, 0) from the origin; a quarter turn makes that (0, 1), and adding the origin
    // back gives (10, 1).
    EXPECT_TRUE(mapsTo(pivoted.getTransform(), 11, 0, 10, 1));

    Transformable stretched;
    stretched.setScale(2, 1);
    stretched.setRotation(Angle{1, std::numbers::pi / 2});
    // The point turns to (0, 1) first, where stretching x has no effect; scaling before rotating
    // would give (0, 2).
    EXPECT_TRUE(mapsTo(stretched.getTransform(), 1, 0, 0, 1));
    EXPECT_TRUE(mapsTo(stretched.getTransform(), 0, 1, -2, 0));

    Transformable moved;
    moved.setPosition(5, 7);
    moved.setScale(3, 3);
    moved.setOrigin(1, 1);
    // Less the origin, (2, 1) is (1, 0); times 3 it is (3, 0), and adding origin and position
    // gives (9, 8).
    EXPECT_TRUE(mapsTo(moved.getTransform(), 2, 1, 1 + 3 + 5, 1 + 7));
}

TEST(TransformableTest, RelativeOperationsAccumulate) {
    Transformable t;
    t.move(1, 2);
    t.move(1, 2);
    t.scale(2, 2);
    t.scale(2, 2);
    EXPECT_EQ(t.getPosition(), Point(2, 4));
    EXPECT_EQ(t.getScale(), Point(4, 4));
    // 0.1 as a double differs from 0.1 as a float, which shows that the angle is kept in float
    // precision.
    const double notAFloat = 0.1;
    t.rotate(Angle{0, notAFloat});
    EXPECT_EQ(t.getRotation().value, static_cast<double>(static_cast<float>(notAFloat)));
    // The angle went in with tag 0; the stored rotation is reported with tag 1.
    EXPECT_EQ(t.getRotation().tag, 1);
}

TEST(TransformableTest, InverseFollowsEverySetter) {
    Transformable t;
    t.setPosition(3, 4);
    t.setRotation(Angle{1, 0.7});
    t.setScale(2, 0.5f);
    const glm::mat4 product = t.getTransform() * t.getInverseTransform();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, tolerance);
    // The inverse has already been read once, so a cached one that this setter failed to refresh
    // would show here.
    t.setPosition(0, 0);
    EXPECT_TRUE(mapsTo(t.getInverseTransform() * t.getTransform(), 5, 6, 5, 6));
}

TEST(TransformableTest, ZeroScaleGivesANonFiniteInverseButAValidTransform) {
    Transformable t;
    // Flattens the plane to a point, which cannot be undone: the inverse is not finite, and
    // callers must expect that.
    t.setScale(0, 0);
    EXPECT_TRUE(std::isfinite(t.getTransform()[3][3]));
    const glm::mat4& inverse = t.getInverseTransform();
    bool nonFinite = false;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            nonFinite = nonFinite || !std::isfinite(inverse[c][r]);
    EXPECT_TRUE(nonFinite);
}

TEST(TransformableTest, TheStampChangesWithTheValuesOnly) {
    Transformable t;
    const Transformable other;
    // Untouched objects with equal values still have different stamps, so a stamp also tells
    // objects apart.
    EXPECT_NE(t.getStateStamp(), other.getStateStamp());
    t.setPosition(3, 4);
    const std::uint64_t moved = t.getStateStamp();
    const glm::mat4 matrix = t.getTransform();
    // Setting the values already there must leave the stamp alone, or whatever depends on it would
    // be redone for nothing.
    t.setPosition(3, 4);
    t.setScale(1, 1);
    t.setRotation(Angle{1, 0.0});
    EXPECT_EQ(t.getStateStamp(), moved);
    EXPECT_EQ(t.getTransform(), matrix);
    // Bit for bit: -0.0 is not the 0.0 already there.
    t.setOrigin(Point(-0.0f, 0));
    const std::uint64_t negativeZero = t.getStateStamp();
    EXPECT_NE(negativeZero, moved);
    // Going back to 0.0 is a change of bits again, so the stamp moves although the matrix compares
    // equal.
    t.setOrigin(Point(0, 0));
    EXPECT_NE(t.getStateStamp(), negativeZero);
    EXPECT_EQ(t.getTransform(), matrix);
}

} // namespace
} // namespace vk
