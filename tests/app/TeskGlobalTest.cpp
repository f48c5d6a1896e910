/*
 * Checks that a scoped guard publishes its services record while it lives, that the record is
 * empty before and after, and that a second guard throws from its constructor without disturbing
 * the first.
 */
#include "app/TeskGlobal.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The address is compared and not dereferenced, so no engine object has to exist.
auto* fakeEngine = reinterpret_cast<Vorel::Engine*>(0x1000);

TEST(TeskGlobal, GuardInstallsAndClearsTheRecord) {
    EXPECT_FALSE(TeskGlobal::hasServices());
    EXPECT_EQ(TeskGlobal::services().engine, nullptr);
    {
        TeskGlobal::ScopedServices guard{TeskGlobal::Services{.engine = fakeEngine}};
        EXPECT_TRUE(TeskGlobal::hasServices());
        EXPECT_EQ(TeskGlobal::services().engine, fakeEngine);
        EXPECT_EQ(TeskGlobal::services().compositor, nullptr);
    }
    EXPECT_FALSE(TeskGlobal::hasServices());
    EXPECT_EQ(TeskGlobal::services().engine, nullptr);
}

TEST(TeskGlobal, SecondGuardIsRefusedAndLeavesTheFirstInstalled) {
    TeskGlobal::ScopedServices first{TeskGlobal::Services{.engine = fakeEngine}};
    try {
        // The constructor throws, so no destructor runs for this guard and nothing clears the
        // first record.
        TeskGlobal::ScopedServices second{TeskGlobal::Services{}};
        FAIL() << "second guard installed";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Tesk services are already installed");
    }
    EXPECT_TRUE(TeskGlobal::hasServices());
    EXPECT_EQ(TeskGlobal::services().engine, fakeEngine);
}

} // namespace
