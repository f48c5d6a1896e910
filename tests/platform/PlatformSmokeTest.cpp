/*
 * Opens a real Vulkan window on the test compositor, presents solid colours and checks both the
 * present ids and the pixels shown. One test runs per present mode; the other injects an
 * out-of-date present and recovers by recreating the swapchain. In both, the first present maps
 * the window, and the mapping configure is awaited before going on.
 */
#include "VulkanWindowFixture.h"

namespace TeskTest {
namespace {

constexpr uint32_t firstColour = 0xFF3366CC;
// Differs from the first colour, so the final pixel check cannot pass on the frame left from
// before the failure.
constexpr uint32_t recoveredColour = 0xFFCC9933;

class PlatformSmoke : public VulkanWindowFixture {};

class PlatformSmokePresentModes : public VulkanWindowFixture,
                                  public ::testing::WithParamInterface<VkPresentModeKHR> {};

TEST_P(PlatformSmokePresentModes, ThreeFramesWithPresentIdsShowTheColour) {
    ASSERT_NO_FATAL_FAILURE(openWindow("", GetParam()));
    ASSERT_EQ(window_->swapchain().presentMode(), GetParam());
    ASSERT_NO_FATAL_FAILURE(presentAndWait(firstColour));
    ASSERT_NO_FATAL_FAILURE(awaitMappingConfigure());
    ASSERT_NO_FATAL_FAILURE(presentAndWait(firstColour));
    ASSERT_NO_FATAL_FAILURE(presentAndWait(firstColour));
    // Ids count up from 1, one per present, so three presents end at 3.
    EXPECT_EQ(window_->lastPresentId(), 3u);
    expectWindowShows(firstColour);
}

// The surface offers both on lavapipe; neither stalls on the headless output.
INSTANTIATE_TEST_SUITE_P(Modes, PlatformSmokePresentModes,
                         ::testing::Values(VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR),
                         [](const auto& mode) {
                             return mode.param == VK_PRESENT_MODE_FIFO_KHR ? "Fifo" : "Mailbox";
                         });

TEST_F(PlatformSmoke, OutOfDatePresentIsSeenAndARecreatedSwapchainRecovers) {
    // The @2 lets the first present through and fails the second.
    ASSERT_NO_FATAL_FAILURE(openWindow("fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR"));
    ASSERT_NO_FATAL_FAILURE(presentAndWait(firstColour));
    ASSERT_NO_FATAL_FAILURE(awaitMappingConfigure());
    EXPECT_EQ(window_->presentFrame(firstColour), VK_ERROR_OUT_OF_DATE_KHR);
    EXPECT_EQ(window_->waitForPresent(2, presentWaitNs), VK_ERROR_OUT_OF_DATE_KHR);
    ASSERT_EQ(window_->recreateSwapchain(), VK_SUCCESS);
    ASSERT_NO_FATAL_FAILURE(presentAndWait(recoveredColour));
    // The failed present used up id 2 and recreation does not restart the count, so the recovered
    // frame is 3.
    EXPECT_EQ(window_->lastPresentId(), 3u);
    expectWindowShows(recoveredColour);
}

} // namespace
} // namespace TeskTest
