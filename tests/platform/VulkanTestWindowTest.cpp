/*
 * Injects faults into Vulkan calls through the fixture's layer and checks how the test window
 * reports them. Setup faults must surface as a VulkanTestError thrown while the window opens,
 * whereas frame faults come back as the result of presentFrame. The recovery tests then present
 * again after a failure, showing that the window is still usable and that present ids go on. The
 * fault strings travel from the parameter tables through openWindow, and the fixture's TearDown
 * compares the messages collected by the instance with the expected ones.
 */
#include "VulkanWindowFixture.h"
#include "tests/support/vulkan/VulkanTestError.h"

#include <gmock/gmock.h>

namespace TeskTest {
namespace {

constexpr uint32_t frameColour = 0xFF3366CC;

// One row: the test name's suffix, the fault string given to openWindow, and the result the
// exception must carry.
struct SetupFault {
    const char* name;
    const char* faults;
    VkResult thrown;
    // The loader reports a failed vkCreateDevice as an error of its own.
    bool deviceCreationFails = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SetupFault; a failure then prints the fault string instead of raw bytes.
void PrintTo(const SetupFault& fault, std::ostream* out) {
    *out << fault.faults;
}

class VulkanTestWindowSetup : public VulkanWindowFixture,
                              public ::testing::WithParamInterface<SetupFault> {};

TEST_P(VulkanTestWindowSetup, FailedStepThrowsItsResult) {
    // TearDown requires the message list to match exactly, so the loader's error has to be
    // announced here, and only for rows that cause it.
    if (GetParam().deviceCreationFails)
        expectedMessages_.push_back(::testing::HasSubstr("Failed to create device chain"));
    // openWindow creates the instance before the window, so the instance outlives the throw and
    // TearDown still checks its messages.
    EXPECT_THAT([this] { openWindow(GetParam().faults); },
                ::testing::Throws<VulkanTestError>(
                    ::testing::Property(&VulkanTestError::result, GetParam().thrown)));
}

// Rows ending in true fail within vkCreateDevice. A hidden extension is reported without that
// loader message, as are the failed surface queries, so those rows keep the default false.
INSTANTIATE_TEST_SUITE_P(
    Faults, VulkanTestWindowSetup,
    ::testing::Values(
        SetupFault{"NoPresentWait", "hide-extension=VK_KHR_present_wait",
                   VK_ERROR_EXTENSION_NOT_PRESENT},
        SetupFault{"NoTimelineSemaphores", "hide-feature=timelineSemaphore",
                   VK_ERROR_FEATURE_NOT_PRESENT, true},
        SetupFault{"NoSynchronization2", "hide-feature=synchronization2",
                   VK_ERROR_FEATURE_NOT_PRESENT, true},
        SetupFault{"NoPresentIdFeature", "hide-feature=presentId", VK_ERROR_FEATURE_NOT_PRESENT,
                   true},
        SetupFault{"NoPresentWaitFeature", "hide-feature=presentWait", VK_ERROR_FEATURE_NOT_PRESENT,
                   true},
        SetupFault{"DeviceCreation", "fail=vkCreateDevice@1:VK_ERROR_INITIALIZATION_FAILED",
                   VK_ERROR_INITIALIZATION_FAILED, true},
        SetupFault{"SurfaceSupport",
                   "fail=vkGetPhysicalDeviceSurfaceSupportKHR@1:VK_ERROR_SURFACE_LOST_KHR",
                   VK_ERROR_SURFACE_LOST_KHR},
        SetupFault{"SurfaceCapabilities",
                   "fail=vkGetPhysicalDeviceSurfaceCapabilitiesKHR@1:VK_ERROR_SURFACE_LOST_KHR",
                   VK_ERROR_SURFACE_LOST_KHR},
        SetupFault{"SurfaceFormats",
                   "fail=vkGetPhysicalDeviceSurfaceFormatsKHR@1:VK_ERROR_OUT_OF_HOST_MEMORY",
                   VK_ERROR_OUT_OF_HOST_MEMORY},
        SetupFault{"SurfacePresentModes",
                   "fail=vkGetPhysicalDeviceSurfacePresentModesKHR@1:VK_ERROR_SURFACE_LOST_KHR",
                   VK_ERROR_SURFACE_LOST_KHR}),
    [](const auto& info) { return info.param.name; });

// The frame field is what presentFrame must return, which for suboptimal results is not a failure
// to present.
struct FrameFault {
    const char* name;
    const char* faults;
    VkResult frame;
    // 0 when the frame never reached its present.
    uint64_t presentId;
};

void PrintTo(const FrameFault& fault, std::ostream* out) {
    *out << fault.faults;
}

class VulkanTestWindowFrame : public VulkanWindowFixture,
                              public ::testing::WithParamInterface<FrameFault> {};

TEST_P(VulkanTestWindowFrame, ReportsTheFirstFailedStep) {
    ASSERT_NO_FATAL_FAILURE(openWindow(GetParam().faults));
    EXPECT_EQ(window_->presentFrame(frameColour), GetParam().frame);
    // An id is taken once the present is reached, even if that present fails: Submit expects 0,
    // PresentSurfaceLost expects 1. AcquireSuboptimal also expects 1, since the frame carries on
    // to its present while still returning the acquire's result.
    EXPECT_EQ(window_->lastPresentId(), GetParam().presentId);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, VulkanTestWindowFrame,
    ::testing::Values(
        FrameFault{"SlotWait", "fail=vkWaitSemaphores@1:VK_ERROR_DEVICE_LOST", VK_ERROR_DEVICE_LOST,
                   0},
        FrameFault{"AcquireOutOfDate", "fail=vkAcquireNextImageKHR@1:VK_ERROR_OUT_OF_DATE_KHR",
                   VK_ERROR_OUT_OF_DATE_KHR, 0},
        FrameFault{"AcquireTimeout", "fail=vkAcquireNextImageKHR@1:VK_TIMEOUT", VK_TIMEOUT, 0},
        FrameFault{"AcquireSuboptimal", "fail=vkAcquireNextImageKHR@1:VK_SUBOPTIMAL_KHR",
                   VK_SUBOPTIMAL_KHR, 1},
        FrameFault{"Submit", "fail=vkQueueSubmit2@1:VK_ERROR_DEVICE_LOST", VK_ERROR_DEVICE_LOST, 0},
        FrameFault{"PresentSurfaceLost", "fail=vkQueuePresentKHR@1:VK_ERROR_SURFACE_LOST_KHR",
                   VK_ERROR_SURFACE_LOST_KHR, 1},
        FrameFault{"PresentSuboptimal", "fail=vkQueuePresentKHR@1:VK_SUBOPTIMAL_KHR",
                   VK_SUBOPTIMAL_KHR, 1}),
    [](const auto& info) { return info.param.name; });

class VulkanTestWindowRecovery : public VulkanWindowFixture {};

// The image acquired for a frame whose submission failed stays acquired,
// and its acquire semaphore stays signalled: neither may stop the next frame.
TEST_F(VulkanTestWindowRecovery, FrameAfterAFailedSubmissionPresents) {
    // Only the first submission fails, so the next frame meets the state it left behind.
    ASSERT_NO_FATAL_FAILURE(openWindow("fail=vkQueueSubmit2@1:VK_ERROR_OUT_OF_HOST_MEMORY"));
    ASSERT_EQ(window_->presentFrame(frameColour), VK_ERROR_OUT_OF_HOST_MEMORY);
    ASSERT_NO_FATAL_FAILURE(presentAndWait(frameColour));
    ASSERT_NO_FATAL_FAILURE(awaitMappingConfigure());
    ASSERT_NO_FATAL_FAILURE(presentAndWait(frameColour));
    // The failed frame never reached its present and took no id; the two that followed took 1 and
    // 2.
    EXPECT_EQ(window_->lastPresentId(), 2u);
    expectWindowShows(frameColour);
}

// Only the failed present's id reports the failure.
TEST_F(VulkanTestWindowRecovery, PresentIdsGoOnAfterARecreation) {
    ASSERT_NO_FATAL_FAILURE(openWindow("fail=vkQueuePresentKHR@1:VK_ERROR_OUT_OF_DATE_KHR"));
    ASSERT_EQ(window_->presentFrame(frameColour), VK_ERROR_OUT_OF_DATE_KHR);
    ASSERT_EQ(window_->recreateSwapchain(), VK_SUCCESS);
    // Waits on id 2, which must succeed although id 1 belonged to the failed present on the old
    // swapchain.
    ASSERT_NO_FATAL_FAILURE(presentAndWait(frameColour));
    EXPECT_EQ(window_->lastPresentId(), 2u);
}

} // namespace
} // namespace TeskTest
