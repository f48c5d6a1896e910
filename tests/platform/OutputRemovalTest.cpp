#include "VulkanWindowFixture.h"

namespace TeskTest {
namespace {

constexpr uint32_t firstColour = 0xFF3366CC;
constexpr uint32_t laterColour = 0xFF99CC33;

class OutputRemoval : public VulkanWindowFixture {};

// The window goes to the remaining output and its client presents on.
TEST_F(OutputRemoval, AVulkanWindowSurvivesTheRemovalOfItsOutput) {
    auto& control = compositor_.control();
    control.run("output add 1280x720 position 1280 0");
    // New windows open on the output under the pointer.
    control.run("pointer move 1920 360");
    ASSERT_NO_FATAL_FAILURE(openWindow(""));
    ASSERT_NO_FATAL_FAILURE(presentAndWait(firstColour));
    ASSERT_NO_FATAL_FAILURE(awaitMappingConfigure());
    ASSERT_NO_FATAL_FAILURE(presentAndWait(firstColour));
    EXPECT_EQ(control.run("window role=toplevel").text("output"), "HEADLESS-2");

    control.run("output remove HEADLESS-2");
    EXPECT_EQ(control.run("window role=toplevel").text("output"), "HEADLESS-1");
    ASSERT_NO_FATAL_FAILURE(presentAndWait(laterColour));
    ASSERT_NO_FATAL_FAILURE(presentAndWait(laterColour));
    expectWindowShows(laterColour);
}

} // namespace
} // namespace TeskTest
