/*
 * Presents frames and waits for them by present id with a second copy of the layer on top of the
 * first. The first tests show that calls get through to the lower layer, and the parameterised one
 * gives the upper copy faults of its own. Frames are numbered from 1 in the order they are
 * presented, and the waits name them by that number.
 */
#include "CaseName.h"
#include "LayerWindowFixture.h"
#include "tools/vulkan-layer/VkResultNames.h"

#include <gtest/gtest.h>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

// The layer's upper copy above the layer: the extensions it sees come from
// below, so it must pass presents, present ids and waits straight down and
// only inject its own faults.
class VulkanLayerPassThroughTest : public LayerWindowFixture {
protected:
    // The upper copy is put in place while the fixture is constructed, so it is there before any
    // test body opens its window.
    VulkanLayerPassThroughTest() { environment_.putUpperCopyInFront(); }

    VkResult waitFor(uint64_t presentId, uint64_t timeoutNs = generousTimeoutNs) const {
        return waitForPresent(window_->swapchain().handle(), presentId, timeoutNs);
    }
};

TEST_F(VulkanLayerPassThroughTest, PresentsAndWaitsWorkThroughBothLayers) {
    openWindow();
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    EXPECT_EQ(waitFor(3), VK_SUCCESS);
    EXPECT_EQ(waitFor(1), VK_SUCCESS);
    // Id 4 is never presented, as only three frames were. A timeout of 0 merely polls, while
    // 20'000'000 nanoseconds makes the call really wait for 20 ms.
    EXPECT_EQ(waitFor(4, 0), VK_TIMEOUT);
    EXPECT_EQ(waitFor(4, 20'000'000), VK_TIMEOUT);
}

// Only the layer below reads these faults: a wait answered by them went down.
TEST_F(VulkanLayerPassThroughTest, WaitsReachTheLayerBelow) {
    openWindow("fail=vkWaitForPresentKHR@1:VK_TIMEOUT");
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    EXPECT_EQ(waitFor(1), VK_TIMEOUT);
    EXPECT_EQ(waitFor(1), VK_SUCCESS);
}

// Results are kept as names and turned into codes in the test, so each must be a name that
// vkResultFromName knows.
struct UpperFaultCase {
    const char* name;
    const char* faults;
    const char* secondPresentName;
    const char* firstWaitName;
};

class VulkanLayerUpperFaultTest : public VulkanLayerPassThroughTest,
                                  public ::testing::WithParamInterface<UpperFaultCase> {};

TEST_P(VulkanLayerUpperFaultTest, IsInjectedOnThePassThroughPath) {
    const auto& expected = GetParam();
    // The faults have to be set before the window is opened.
    environment_.setUpperCopyFaults(expected.faults);
    openWindow();
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    EXPECT_EQ(window_->presentFrame(clearColour), *vkResultFromName(expected.secondPresentName));
    EXPECT_EQ(waitFor(1), *vkResultFromName(expected.firstWaitName));
    ASSERT_EQ(window_->presentFrame(clearColour), VK_SUCCESS);
    // The second frame uses up id 2 whatever its result was, so the third frame has id 3.
    EXPECT_EQ(waitFor(3), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, VulkanLayerUpperFaultTest,
    ::testing::Values(UpperFaultCase{"Present", "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR",
                                     "VK_ERROR_OUT_OF_DATE_KHR", "VK_SUCCESS"},
                      UpperFaultCase{"Wait", "fail=vkWaitForPresentKHR@1:VK_ERROR_SURFACE_LOST_KHR",
                                     "VK_SUCCESS", "VK_ERROR_SURFACE_LOST_KHR"},
                      UpperFaultCase{"Acquire", "fail=vkAcquireNextImageKHR@2:VK_SUBOPTIMAL_KHR",
                                     "VK_SUBOPTIMAL_KHR", "VK_SUCCESS"}),
    CaseName());

} // namespace
} // namespace TeskVulkanLayer
