/*
 * Exercises the engine's C functions for run state, quitting and version checks. The fixture
 * installs an engine as a global service, and the C functions find it there, so tests can set
 * `engine.state` directly and compare it with what the API reports. Public and internal state
 * numbers differ for two values. The version tests and the test of the defaults run without an
 * installed engine.
 */
#include "app/Engine.h"
#include "app/TeskGlobal.h"
#include "app/tesk_engine.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class EngineApiTest : public ::testing::Test {
protected:
    // Declared before `installed`, so the services that point to it are withdrawn before it is
    // destroyed.
    Vorel::Engine engine;
    TeskGlobal::ScopedServices installed{TeskGlobal::Services{.engine = &engine}};
};

TEST(EngineApiWithoutServices, DefaultsWhenNothingIsInstalled) {
    EXPECT_EQ(tesk_engine_get_run_state(), 3);
    // With nowhere to store the 6, the call reports the default state 3.
    EXPECT_EQ(tesk_engine_set_run_state(6), 3);
    tesk_engine_quit(); // no engine: no effect, no crash
}

TEST_F(EngineApiTest, PublicNumberingSwapsQuitAndRestart) {
    struct Case {
        int32_t publicState;
        int32_t storedInternal;
        int32_t returned;
    };
    // Public 6 is stored as 7 and read back as 6, and 7 the other way round. Numbers outside 0 to
    // 7 are stored as 3.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1},  {2, 2, 2},         {3, 3, 3},
                          {4, 4, 4}, {5, 5, 5},  {6, 7, 6},         {7, 6, 7},
                          {8, 3, 3}, {-1, 3, 3}, {INT32_MIN, 3, 3}, {INT32_MAX, 3, 3}};
    for (const auto& c : cases) {
        // Reset to a value other than 3, so the fallback for unknown numbers is seen to be
        // written.
        engine.state = 4;
        EXPECT_EQ(tesk_engine_set_run_state(c.publicState), c.returned) << c.publicState;
        EXPECT_EQ(engine.state, c.storedInternal) << c.publicState;
        EXPECT_EQ(tesk_engine_get_run_state(), c.returned) << c.publicState;
    }
}

TEST_F(EngineApiTest, GetRunStateReportsRunningForUnknownInternalStates) {
    engine.state = 9;
    EXPECT_EQ(tesk_engine_get_run_state(), 3);
    engine.state = -2;
    EXPECT_EQ(tesk_engine_get_run_state(), 3);
}

TEST_F(EngineApiTest, QuitStoresInternalQuitState) {
    tesk_engine_quit();
    EXPECT_EQ(engine.state, Vorel::Engine::QuitRequested);
    EXPECT_EQ(tesk_engine_get_run_state(), 6);
}

TEST(EngineApiVersion, ReportsTheEngineVersion) {
    EXPECT_EQ(tesk_engine_get_version_major(), 0);
    EXPECT_EQ(tesk_engine_get_version_minor(), 5);
    EXPECT_EQ(tesk_engine_get_version_patch(), 1);
    EXPECT_STREQ(tesk_engine_get_version_semver(), "0.5.1");
    EXPECT_EQ(tesk_engine_get_version_build(), 875);
    EXPECT_STREQ(tesk_engine_get_version_git_commit(), "5e2c9a41");
    EXPECT_EQ(tesk_engine_get_version_git_dirty(), 0);
}

TEST(EngineApiVersion, ValidatesConstraintsAgainstTheEngineVersion) {
    struct Case {
        const char* constraint;
        int32_t expected;
    };
    // A constraint without an operator means equality. Suffixes after "-" or "+" and a fourth
    // number do not change the result, but fewer than three or more than four numbers fail. A
    // number above 2147483647 makes the constraint invalid, so "<99999999999.0.0" gives 0 although
    // the comparison itself would hold.
    const Case cases[] = {
        {"0.5.1", 1},
        {"=0.5.1", 1},
        {"==0.5.1", 1},
        {">=0.5.0", 1},
        {"<=0.5.1", 1},
        {"<0.6.0", 1},
        {">0.4.9", 1},
        {"!=1.0.0", 1},
        {"0.5.1-beta+build7", 1},
        {"0.5.1+build7", 1},
        {"  >=  0.5.1  ", 1},
        {"\t0.5.1\n", 1},
        {"0.5.1.7", 1},
        {"00.05.01", 1},
        {">0.5.1", 0},
        {"<0.5.1", 0},
        {"!=0.5.1", 0},
        {"0.6.0", 0},
        {"0.5", 0},
        {"0.5.1.2.3", 0},
        {"^0.5.1", 0},
        {"~0.5.1", 0},
        {"-0.5.1", 0},
        {"+0.5.1", 0},
        {"v0.5.1", 0},
        {">=", 0},
        {">", 0},
        {"=", 0},
        {"5", 0},
        {"", 0},
        {"   ", 0},
        {">=  ", 0},
        {"0..1", 0},
        {"0.5.", 0},
        {".5.1", 0},
        {"0.5.x", 0},
        {"0. 5.1", 0},
        {"99999999999.0.0", 0},
        {"<99999999999.0.0", 0},
        {"0.5.2147483648", 0},
        {"<2147483647.0.0", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tesk_engine_validate_version(c.constraint), c.expected)
            << "constraint '" << c.constraint << "'";
    }
    EXPECT_EQ(tesk_engine_validate_version(nullptr), 0);
}

} // namespace
