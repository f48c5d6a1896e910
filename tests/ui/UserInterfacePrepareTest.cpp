#include "tests/ui/UiTreeFixture.h"

#include <gtest/gtest.h>

namespace {

using UiTest::UiTree;

// Expected values come from a separate implementation of the hash definition.
constexpr uint64_t emptyUiHash = 0xa0e6fe015acec76full;
constexpr uint64_t twoElementHash = 0x7d49732ed46f58edull;
constexpr uint64_t twoElementScaledHash = 0x1e6462d11df60412ull;

// Root 1 over a 100 x 50 canvas holding hit target 2 at (10, 20)-(40, 25).
struct TwoElements : UiTree {
    int32_t top = root();
    int32_t leaf = child(top);

    explicit TwoElements(Point output = Point(100, 50))
        : UiTree(output) {
        at(leaf).hitTarget = true;
        at(leaf).item.hasPosition = true;
        at(leaf).item.position = Point(10, 20);
        at(leaf).item.size = Point(30, 5);
    }
};

TEST(UserInterfacePrepareTest, HashesMatchTheirDefinition) {
    UiTree empty(Point(100, 50));
    EXPECT_EQ(empty.ui->prepareAndComputeCombinedHash(0.0), emptyUiHash);
    TwoElements tree;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(0.0), twoElementHash);
    EXPECT_EQ(tree.ui->lastCombinedHash, twoElementHash);
    TwoElements scaled(Point(200, 100));
    scaled.ui->setUiScaling(Point(100, 50), Vorel::UserInterface::UiScaleMode::MatchWidth);
    EXPECT_EQ(scaled.ui->prepareAndComputeCombinedHash(0.0), twoElementScaledHash);
}

TEST(UserInterfacePrepareTest, TheHashFollowsVisibleStateOnly) {
    TwoElements tree;
    const uint64_t base = tree.ui->prepareAndComputeCombinedHash(1.0);
    UiTree other(Point(100, 50));
    UiTree same(Point(100, 50));
    EXPECT_EQ(other.ui->prepareAndComputeCombinedHash(0.0), same.ui->prepareAndComputeCombinedHash(5.0));

    tree.at(tree.top).enabled = false;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(2.0), emptyUiHash);
    tree.at(tree.top).enabled = true;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(3.0), base);

    tree.at(tree.top).wheelStep = 99.0f;
    tree.at(tree.top).layout.gap = 7.0f;
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(4.0), base);
    tree.at(tree.top).scrollOffset = Point(0, -0.0f);
    EXPECT_NE(tree.ui->prepareAndComputeCombinedHash(5.0), base);
    tree.at(tree.top).scrollOffset = Point(0, 0);

    // A resize lays out again and changes the hash.
    tree.ui->setOutputSize(Point(120, 50));
    EXPECT_NE(tree.ui->prepareAndComputeCombinedHash(6.0), base);
    EXPECT_EQ(tree.at(tree.top).bounds.max, Point(120, 50));
    EXPECT_EQ(tree.ui->layoutCanvas, Point(120, 50));
    tree.ui->setOutputSize(Point(100, 50));
    EXPECT_EQ(tree.ui->prepareAndComputeCombinedHash(7.0), base);
}

TEST(UserInterfacePrepareTest, PreparationClearsTheNeedsFrameFlagsAndStampsTheTime) {
    TwoElements tree;
    tree.ui->animationNeedsFrame = true;
    tree.ui->scrollNeedsFrame = true;
    tree.ui->prepareAndComputeCombinedHash(1.25);
    EXPECT_FALSE(tree.ui->animationNeedsFrame);
    EXPECT_FALSE(tree.ui->scrollNeedsFrame);
    EXPECT_EQ(tree.ui->time, 1.25);
    EXPECT_FALSE(tree.ui->anyLayoutDirty());
}

} // namespace
