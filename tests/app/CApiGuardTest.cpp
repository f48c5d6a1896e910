#include "app/CApiGuard.h"

#include "app/Logger.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class NamedGuard : public ::testing::Test {
protected:
    NamedGuard() { Logger::instance = std::make_shared<Logger>(nullptr); }
    ~NamedGuard() override { Logger::instance = previous; }

    std::shared_ptr<Logger> previous = Logger::instance;
};

// Whatever escapes the body ends as the failure value and one error row
// naming the function; a body that returns logs nothing.
TEST_F(NamedGuard, TurnsEscapingExceptionsIntoTheFailureValueAndOneRow) {
    EXPECT_EQ(Tesk::guardCApi("tesk_ok", -1, [] { return 7; }), 7);
    EXPECT_EQ(Tesk::guardCApi("tesk_thrower", -1, []() -> int { throw std::runtime_error("broken"); }), -1);
    EXPECT_EQ(Tesk::guardCApi("tesk_other", 0, []() -> int { throw 5; }), 0);
    const auto rows = Logger::instance->getBuffer();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].level, Logger::Level::Error);
    EXPECT_EQ(rows[0].text, "tesk_thrower failed: broken");
    EXPECT_EQ(rows[1].text, "tesk_other failed");
}

} // namespace
