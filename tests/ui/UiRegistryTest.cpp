#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(UiRegistryTest, ClearStateEmptiesTheMapAndLeavesHeldUisAlive) {
    Vorel::UiRegistry registry{{}, Point(1920.0f, 1080.0f), {}, [] { return 2.5; }};
    // Kept here as well, as a running operation would keep it.
    auto held = std::make_shared<Vorel::UserInterface>(Point(640.0f, 480.0f));
    registry.windows[1] = held;
    registry.windows[2] = std::make_shared<Vorel::UserInterface>(Point(800.0f, 600.0f));

    registry.clearState();

    EXPECT_TRUE(registry.windows.empty());
    EXPECT_EQ(held.use_count(), 1);
}

TEST(UiRegistryTest, DestroyingARegistryWithUisReleasesThem) {
    std::weak_ptr<Vorel::UserInterface> released;
    {
        Vorel::UiRegistry registry;
        auto ui = std::make_shared<Vorel::UserInterface>(Point(1.0f, 1.0f));
        released = ui;
        registry.windows[3] = std::move(ui);
    }
    EXPECT_TRUE(released.expired());
}

TEST(UserInterfaceTest, PreparationClearsTheNeedsFrameFlagsAndStampsTheTime) {
    Vorel::UserInterface ui(Point(100.0f, 50.0f));
    ui.animationNeedsFrame = true;
    ui.scrollNeedsFrame = true;

    const uint64_t first = ui.prepareAndComputeCombinedHash(1.25);

    EXPECT_FALSE(ui.animationNeedsFrame);
    EXPECT_FALSE(ui.scrollNeedsFrame);
    EXPECT_EQ(ui.time, 1.25);
    // A window's stored hash starts at 0: its first prepared frame counts as a change.
    EXPECT_NE(first, 0u);
    EXPECT_EQ(ui.prepareAndComputeCombinedHash(2.0), first);
    EXPECT_FALSE(ui.input.deadline().has_value());
}

} // namespace
