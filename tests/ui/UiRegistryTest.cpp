/*
 * Checks that the registry keeps one shared UI per window id, resizes it on later ensure() calls,
 * scales its canvas by the registry's settings, and lets go of its UIs on clearState() or
 * destruction.
 */
#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Vorel::UserInterface;

TEST(UiRegistryTest, EnsureMakesAUiOnceAndResizesItWithPositiveSizes) {
    Vorel::UiRegistry registry{{}, Point(1920.0f, 1080.0f), UserInterface::UiScaleMode::Fixed, [] { return 2.5; }};
    const auto ui = registry.ensure(7, 800, 600);
    EXPECT_EQ(ui->outputSize, Point(800.0f, 600.0f));
    EXPECT_EQ(ui->canvasSize, Point(800.0f, 600.0f));
    EXPECT_EQ(ui->uiScale, 1.0f);
    EXPECT_EQ(ui->time, 2.5);
    const int32_t id = ui->createElement();
    // Cleared by hand so that the next calls show whether ensure() marks the element again: a size
    // of 0 x 0 must not, a real resize must.
    ui->findElement(id)->layoutDirty = false;

    EXPECT_EQ(registry.ensure(7, 0, 0), ui);
    EXPECT_EQ(ui->outputSize, Point(800.0f, 600.0f));
    EXPECT_FALSE(ui->findElement(id)->layoutDirty);

    EXPECT_EQ(registry.ensure(7, 1024, 768), ui);
    EXPECT_EQ(ui->canvasSize, Point(1024.0f, 768.0f));
    EXPECT_TRUE(ui->findElement(id)->layoutDirty);
    EXPECT_EQ(registry.get(7), ui);
    EXPECT_EQ(registry.get(8), nullptr);
}

TEST(UiRegistryTest, NewUisTakeTheRegistryScaling) {
    Vorel::UiRegistry registry{{}, Point(1920.0f, 1080.0f), UserInterface::UiScaleMode::MatchWidth, {}};
    const auto ui = registry.ensure(1, 960, 600);
    // 960 / 1920 = 0.5, and the canvas height is the output height over that scale: 600 / 0.5 =
    // 1200.
    EXPECT_EQ(ui->uiScale, 0.5f);
    EXPECT_EQ(ui->canvasSize, Point(1920.0f, 1200.0f));
    EXPECT_EQ(ui->time, 0.0);
    // A size not above 0 gives a canvas made from an output of at least 1 x 1.
    const auto empty = registry.ensure(2, -5, 0);
    EXPECT_EQ(empty->outputSize, Point(-5.0f, 0.0f));
    EXPECT_FLOAT_EQ(empty->canvasSize.x, 1920.0f);
    EXPECT_FLOAT_EQ(empty->canvasSize.y, 1920.0f);
}

TEST(UiRegistryTest, ClearStateEmptiesTheMapAndLeavesHeldUisAlive) {
    Vorel::UiRegistry registry;
    // Kept here as well, as a running operation would keep it.
    auto held = registry.ensure(1, 640, 480);
    registry.ensure(2, 800, 600);

    registry.clearState();

    EXPECT_TRUE(registry.windows.empty());
    // Only the local reference is left, so the registry kept no other copy.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(UiRegistryTest, DestroyingARegistryWithUisReleasesThem) {
    // A weak pointer watches the UI without keeping it alive.
    std::weak_ptr<UserInterface> released;
    {
        Vorel::UiRegistry registry;
        released = registry.ensure(3, 1, 1);
    }
    EXPECT_TRUE(released.expired());
}

} // namespace
