/*
 * Checks what a wait for a present id answers when frames succeed, fail or never come, and when
 * the swapchain is replaced or destroyed meanwhile. Ids rise by one with each frame, and a wait is
 * met by its own present or by a later one. Errors differ in reach: some concern a single present,
 * others also answer for ids before or after it. The last tests wait on a second thread and expect
 * the end of a swapchain to release that wait.
 */
#include "CaseName.h"
#include "LayerWindowFixture.h"
#include "tools/vulkan-layer/VkResultNames.h"

#include <gtest/gtest.h>

#include <future>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

class VulkanLayerPresentWaitTest : public LayerWindowFixture {
protected:
    VkSwapchainKHR swapchain() const { return window_->swapchain().handle(); }
    VkResult waitFor(uint64_t presentId, uint64_t timeoutNs = generousTimeoutNs) const {
        return waitForPresent(swapchain(), presentId, timeoutNs);
    }
};

TEST_F(VulkanLayerPresentWaitTest, AnswersOnceAPresentOrALaterOneIsDone) {
    openWindow();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    EXPECT_EQ(waitFor(2), VK_SUCCESS);
    EXPECT_EQ(waitFor(3), VK_SUCCESS);
    // The oldest id is asked for last, to show that an answer does not use up or forget earlier
    // presents.
    EXPECT_EQ(waitFor(1), VK_SUCCESS);
}

TEST_F(VulkanLayerPresentWaitTest, TimesOutForAnIdNotPresented) {
    openWindow();
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    EXPECT_EQ(waitFor(2, 0), VK_TIMEOUT);
    EXPECT_EQ(waitFor(2, 20'000'000), VK_TIMEOUT);
    EXPECT_EQ(waitFor(1), VK_SUCCESS);
}

TEST_F(VulkanLayerPresentWaitTest, ALaterPresentAnswersForAFailedOne) {
    openWindow("fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR");
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    ASSERT_EQ(window_->presentFrame(clearColour), VK_ERROR_OUT_OF_DATE_KHR);
    // The failed present still owns id 2, so waiting for it returns its error and not a timeout.
    EXPECT_EQ(waitFor(2), VK_ERROR_OUT_OF_DATE_KHR);
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    EXPECT_EQ(waitFor(3), VK_SUCCESS);
    // The same wait that gave an error now succeeds, because the completed id 3 is later than 2
    // and answers for it.
    EXPECT_EQ(waitFor(2), VK_SUCCESS);
}

struct FailedPresentCase {
    const char* name;
    const char* injectedName;
    // What waiting for the present before the failed one answers.
    VkResult earlier;
    // What waiting for an id not presented yet answers at once.
    VkResult later;
};

class VulkanLayerFailedPresentTest : public VulkanLayerPresentWaitTest,
                                     public ::testing::WithParamInterface<FailedPresentCase> {};

TEST_P(VulkanLayerFailedPresentTest, WaitPassesTheErrorOn) {
    const auto& expected = GetParam();
    const VkResult injected = *vkResultFromName(expected.injectedName);
    openWindow(std::string("fail=vkQueuePresentKHR@2:") + expected.injectedName);
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    ASSERT_EQ(window_->presentFrame(clearColour), injected);
    EXPECT_EQ(waitFor(2), injected);
    EXPECT_EQ(waitFor(1), expected.earlier);
    // Id 3 has not been presented. With a timeout of 0 the call returns at once, either with
    // VK_TIMEOUT or with an error that also holds for future presents.
    EXPECT_EQ(waitFor(3, 0), expected.later);
}

// The rows go from narrow to wide reach. Out of date affects only id 2, a lost surface also fails
// the later id 3, and a lost device fails even id 1, which was presented without error.
INSTANTIATE_TEST_SUITE_P(
    Results, VulkanLayerFailedPresentTest,
    ::testing::Values(FailedPresentCase{"OutOfDate", "VK_ERROR_OUT_OF_DATE_KHR", VK_SUCCESS,
                                        VK_TIMEOUT},
                      FailedPresentCase{"SurfaceLost", "VK_ERROR_SURFACE_LOST_KHR", VK_SUCCESS,
                                        VK_ERROR_SURFACE_LOST_KHR},
                      FailedPresentCase{"DeviceLost", "VK_ERROR_DEVICE_LOST", VK_ERROR_DEVICE_LOST,
                                        VK_ERROR_DEVICE_LOST}),
    CaseName());

// The fault hits the acquire of the second frame, so no present has failed. The wait for id 1
// still reports the lost device, although that frame was presented.
TEST_F(VulkanLayerPresentWaitTest, ADeviceLostElsewhereReachesTheWaits) {
    openWindow("fail=vkAcquireNextImageKHR@2:VK_ERROR_DEVICE_LOST");
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    ASSERT_EQ(window_->presentFrame(clearColour), VK_ERROR_DEVICE_LOST);
    EXPECT_EQ(waitFor(1), VK_ERROR_DEVICE_LOST);
}

TEST_F(VulkanLayerPresentWaitTest, RecreationReleasesWaitersOnTheOldSwapchain) {
    openWindow();
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    // The handle is kept because swapchain() gives the new one after recreation.
    const VkSwapchainKHR old = swapchain();
    // Id 2 is never presented on the old swapchain. Nothing orders the thread against the
    // recreation, so the expected answer is the same whether the wait begins before or after it.
    auto waiter = std::async(std::launch::async, [&] { return waitForPresent(old, 2); });
    ASSERT_EQ(window_->recreateSwapchain(), VK_SUCCESS);
    EXPECT_EQ(waiter.get(), VK_ERROR_OUT_OF_DATE_KHR);
    // What was done on the old swapchain stays done.
    EXPECT_EQ(waitForPresent(old, 1), VK_SUCCESS);
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    // Ids go on counting across recreation: the first frame on the new swapchain has id 2, not 1.
    EXPECT_EQ(waitFor(2), VK_SUCCESS);
}

using VulkanLayerSwapchainLifetimeTest = LayerWindowFixture;

// No frame is presented, so a present cannot be what ends the wait.
TEST_F(VulkanLayerSwapchainLifetimeTest, DestructionReleasesWaiters) {
    openSwapchain();
    const VkSwapchainKHR swapchain = swapchain_->handle();
    auto waiter = std::async(std::launch::async, [&] { return waitForPresent(swapchain, 1); });
    swapchain_.reset();
    EXPECT_EQ(waiter.get(), VK_ERROR_OUT_OF_DATE_KHR);
}

TEST_F(VulkanLayerSwapchainLifetimeTest, RetirementReleasesWaitersForIdsNotPresented) {
    openSwapchain();
    const VkSwapchainKHR old = swapchain_->handle();
    auto waiter = std::async(std::launch::async, [&] { return waitForPresent(old, 1); });
    // The old handle is passed to the new swapchain while swapchain_ still owns it, so it is
    // retired but not yet destroyed when the waiter is released.
    auto replacement = std::make_unique<TeskTest::VulkanTestSwapchain>(
        *device_, surface_->handle(), TeskTest::SwapchainSettings{swapchainExtent}, old);
    EXPECT_EQ(waiter.get(), VK_ERROR_OUT_OF_DATE_KHR);
    // The replacement starts with no presents done, so polling it for id 1 times out instead of
    // returning the old swapchain's error.
    EXPECT_EQ(waitForPresent(replacement->handle(), 1, 0), VK_TIMEOUT);
    // The assignment destroys the old swapchain, which is why it comes after the waiter has been
    // collected.
    swapchain_ = std::move(replacement);
}

} // namespace
} // namespace TeskVulkanLayer
