/*
 * Checks that forgetting a window's UI removes just that window's registry entry and that an
 * unknown id changes nothing.
 */
#include "app/main/WindowUi.h"

#include "ui/UiRegistry.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(WindowUi, AClosedWindowLosesOnlyItsOwnUi) {
    Vorel::UiRegistry registry;
    const auto closing = std::make_shared<Vorel::UserInterface>(Point(10.0f, 10.0f));
    registry.windows.emplace(1, closing);
    registry.windows.emplace(2, std::make_shared<Vorel::UserInterface>(Point(10.0f, 10.0f)));

    Tesk::forgetWindowUi(registry, 1);
    EXPECT_FALSE(registry.windows.contains(1));
    EXPECT_TRUE(registry.windows.contains(2));
    // The local pointer is the last owner, so the registry kept no other reference.
    EXPECT_EQ(closing.use_count(), 1);

    Tesk::forgetWindowUi(registry, 5);
    EXPECT_EQ(registry.windows.size(), 1u);
}

} // namespace
