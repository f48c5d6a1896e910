/*
 * Checks that fault and format-hiding settings given as a string when the Vulkan instance is
 * created show up in the results of acquire, present, wait and surface query calls. The two
 * parameterised suites pair a fault string with the results expected: the test opens a window or a
 * bare surface with the string, makes one step or query per expected result, and compares the
 * whole lists. The remaining tests look at what the calls write besides their result: outputs
 * after a failure, the two format lists, and the fence of an acquire. Faults are chosen by call
 * number counted from one, so an extra or missing call shifts the results.
 */
#include "CaseName.h"
#include "LayerWindowFixture.h"
#include "tests/support/vulkan/VulkanTestEnumerate.h"

#include <gtest/gtest.h>

namespace TeskVulkanLayer {
namespace {

using TeskVulkanLayer::PrintTo;

constexpr VkResult ok = VK_SUCCESS;
constexpr VkResult stale = VK_ERROR_OUT_OF_DATE_KHR;
constexpr VkResult suboptimal = VK_SUBOPTIMAL_KHR;
constexpr VkResult surfaceLost = VK_ERROR_SURFACE_LOST_KHR;

// One frame of a test window: its present's result, or (after a successful
// present) the result of waiting for it.
enum class Step { Frame, FrameThenWait };

// The length of expected also sets how many frames run, so a case must list enough results to
// reach the call its fault names and, for a single fault, one more to show that calls recover.
struct FrameFaultCase {
    const char* name;
    const char* faults;
    Step step;
    std::vector<VkResult> expected;
};

class VulkanLayerFrameFaultTest : public LayerWindowFixture,
                                  public ::testing::WithParamInterface<FrameFaultCase> {
protected:
    // Reduces a frame to one result. Faults in acquire and in present both come back through
    // presentFrame, so the same step serves both kinds of case.
    VkResult stepOnce(Step step) {
        const VkResult presented = window_->presentFrame(clearColour);
        // Anything but VK_SUCCESS ends the step, VK_SUBOPTIMAL_KHR included, although Vulkan
        // counts that as a success code. A wait is therefore made, and counted, only for a frame
        // that was presented cleanly.
        if (step == Step::Frame || presented != VK_SUCCESS)
            return presented;
        // The id is read after the present, so the wait is for the frame just shown and not an
        // earlier one.
        return window_->waitForPresent(window_->lastPresentId(), generousTimeoutNs);
    }
};

TEST_P(VulkanLayerFrameFaultTest, AnswersTheInjectedResultOnTheChosenFrames) {
    const auto& fault = GetParam();
    // The string goes in with instance creation, before any frame. The cases hold only if opening
    // the window makes no acquire or present of its own and each frame makes one of each;
    // otherwise @2 would not fall on the second frame.
    openWindow(fault.faults);
    std::vector<VkResult> results;
    for (std::size_t i = 0; i < fault.expected.size(); ++i)
        results.push_back(stepOnce(fault.step));
    // Comparing the lists whole shows on failure which frame was struck, so a fault one call early
    // or late is easy to tell from one that never came.
    EXPECT_EQ(results, fault.expected);
}

// The three selectors are tried on each call: @2 strikes the second call alone, @every2 the second
// and fourth, @2+ the second and those after it. In WaitEveryNth four frames present successfully,
// waits two and four are struck, and the list reads ok, surfaceLost, ok, surfaceLost.
INSTANTIATE_TEST_SUITE_P(
    Frames, VulkanLayerFrameFaultTest,
    ::testing::Values(FrameFaultCase{"AcquireNth",
                                     "fail=vkAcquireNextImageKHR@2:VK_ERROR_OUT_OF_DATE_KHR",
                                     Step::Frame,
                                     {ok, stale, ok}},
                      FrameFaultCase{"AcquireEveryNth",
                                     "fail=vkAcquireNextImageKHR@every2:VK_SUBOPTIMAL_KHR",
                                     Step::Frame,
                                     {ok, suboptimal, ok, suboptimal}},
                      FrameFaultCase{"AcquireFromNth",
                                     "fail=vkAcquireNextImageKHR@2+:VK_TIMEOUT",
                                     Step::Frame,
                                     {ok, VK_TIMEOUT, VK_TIMEOUT}},
                      FrameFaultCase{"PresentNth",
                                     "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR",
                                     Step::Frame,
                                     {ok, stale, ok}},
                      FrameFaultCase{"PresentEveryNth",
                                     "fail=vkQueuePresentKHR@every2:VK_SUBOPTIMAL_KHR",
                                     Step::Frame,
                                     {ok, suboptimal, ok, suboptimal}},
                      FrameFaultCase{"PresentFromNth",
                                     "fail=vkQueuePresentKHR@2+:VK_ERROR_SURFACE_LOST_KHR",
                                     Step::Frame,
                                     {ok, surfaceLost, surfaceLost}},
                      FrameFaultCase{"WaitNth",
                                     "fail=vkWaitForPresentKHR@2:VK_TIMEOUT",
                                     Step::FrameThenWait,
                                     {ok, VK_TIMEOUT, ok}},
                      FrameFaultCase{"WaitEveryNth",
                                     "fail=vkWaitForPresentKHR@every2:VK_ERROR_SURFACE_LOST_KHR",
                                     Step::FrameThenWait,
                                     {ok, surfaceLost, ok, surfaceLost}},
                      FrameFaultCase{"WaitFromNth",
                                     "fail=vkWaitForPresentKHR@2+:VK_ERROR_OUT_OF_DATE_KHR",
                                     Step::FrameThenWait,
                                     {ok, stale, stale}}),
    CaseName());

enum class Query { Support, Capabilities, Capabilities2, Formats, Formats2, PresentModes };

// As with frames, the number of expected results is the number of queries made.
struct SurfaceFaultCase {
    const char* name;
    const char* faults;
    Query query;
    std::vector<VkResult> expected;
};

class VulkanLayerSurfaceFaultTest : public LayerWindowFixture,
                                    public ::testing::WithParamInterface<SurfaceFaultCase> {
protected:
    // Makes exactly one Vulkan call and hands back its result. The outputs are locals that are
    // dropped, since these cases compare results only.
    VkResult queryOnce(Query query) {
        const VkPhysicalDevice device = physicalDevice();
        const VkSurfaceKHR surface = surface_->handle();
        auto surfaceInfo = vkStructure<VkPhysicalDeviceSurfaceInfo2KHR>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SURFACE_INFO_2_KHR);
        surfaceInfo.surface = surface;
        VkBool32 supported = VK_FALSE;
        VkSurfaceCapabilitiesKHR capabilities{};
        auto capabilities2 =
            vkStructure<VkSurfaceCapabilities2KHR>(VK_STRUCTURE_TYPE_SURFACE_CAPABILITIES_2_KHR);
        // With a null array the list queries report just their count and cannot run out of room,
        // so a VK_INCOMPLETE seen here comes from the fault and not from the call itself.
        uint32_t count = 0;
        switch (query) {
        case Query::Support:
            // Queue family 0 exists on every physical device. Whether it can present does not
            // matter here, as supported is not looked at.
            return vkGetPhysicalDeviceSurfaceSupportKHR(device, 0, surface, &supported);
        case Query::Capabilities:
            return vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device, surface, &capabilities);
        case Query::Capabilities2:
            return vkGetPhysicalDeviceSurfaceCapabilities2KHR(device, &surfaceInfo, &capabilities2);
        case Query::Formats:
            return vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface, &count, nullptr);
        case Query::Formats2:
            return vkGetPhysicalDeviceSurfaceFormats2KHR(device, &surfaceInfo, &count, nullptr);
        case Query::PresentModes:
            return vkGetPhysicalDeviceSurfacePresentModesKHR(device, surface, &count, nullptr);
        }
        // Each enumerator returns from the switch, so only a value outside the enum gets here. A
        // new enumerator needs its own case, or its queries all answer this error.
        return VK_ERROR_UNKNOWN;
    }
};

TEST_P(VulkanLayerSurfaceFaultTest, AnswersTheInjectedResultOnTheChosenQueries) {
    const auto& fault = GetParam();
    // Opens a surface without a device or swapchain, so that @1 falls on the test's own first
    // query. It also enables the extension that the Capabilities2 and Formats2 queries belong to,
    // which openWindow does not ask for.
    openSurface(fault.faults);
    std::vector<VkResult> results;
    for (std::size_t i = 0; i < fault.expected.size(); ++i)
        results.push_back(queryOnce(fault.query));
    EXPECT_EQ(results, fault.expected);
}

// Adds two things to the selectors used for frames: @every1 strikes each call, and FormatsStatus
// injects VK_INCOMPLETE, a status and not an error, to show that such codes are passed on too.
// SupportNth strikes the first query, so its list starts with surfaceLost and recovers on the
// second.
INSTANTIATE_TEST_SUITE_P(
    Queries, VulkanLayerSurfaceFaultTest,
    ::testing::Values(
        SurfaceFaultCase{"SupportNth",
                         "fail=vkGetPhysicalDeviceSurfaceSupportKHR@1:VK_ERROR_SURFACE_LOST_KHR",
                         Query::Support,
                         {surfaceLost, ok}},
        SurfaceFaultCase{
            "CapabilitiesEveryNth",
            "fail=vkGetPhysicalDeviceSurfaceCapabilitiesKHR@every2:VK_ERROR_SURFACE_LOST_KHR",
            Query::Capabilities,
            {ok, surfaceLost, ok, surfaceLost}},
        SurfaceFaultCase{
            "Capabilities2FromNth",
            "fail=vkGetPhysicalDeviceSurfaceCapabilities2KHR@2+:VK_ERROR_OUT_OF_HOST_MEMORY",
            Query::Capabilities2,
            {ok, VK_ERROR_OUT_OF_HOST_MEMORY, VK_ERROR_OUT_OF_HOST_MEMORY}},
        SurfaceFaultCase{"FormatsNth",
                         "fail=vkGetPhysicalDeviceSurfaceFormatsKHR@2:VK_ERROR_SURFACE_LOST_KHR",
                         Query::Formats,
                         {ok, surfaceLost, ok}},
        SurfaceFaultCase{"FormatsStatus",
                         "fail=vkGetPhysicalDeviceSurfaceFormatsKHR@1:VK_INCOMPLETE",
                         Query::Formats,
                         {VK_INCOMPLETE, ok}},
        SurfaceFaultCase{
            "Formats2EveryNth",
            "fail=vkGetPhysicalDeviceSurfaceFormats2KHR@every1:VK_ERROR_SURFACE_LOST_KHR",
            Query::Formats2,
            {surfaceLost, surfaceLost}},
        SurfaceFaultCase{
            "PresentModesFromNth",
            "fail=vkGetPhysicalDeviceSurfacePresentModesKHR@2+:VK_ERROR_SURFACE_LOST_KHR",
            Query::PresentModes,
            {ok, surfaceLost, surfaceLost}}),
    CaseName());

using VulkanLayerSurfaceQueryTest = LayerWindowFixture;

// Both rules say @1 and both must strike, which shows that calls are counted for each function
// separately.
TEST_F(VulkanLayerSurfaceQueryTest, FailedQueriesReportNothing) {
    openSurface("fail=vkGetPhysicalDeviceSurfaceSupportKHR@1:VK_ERROR_SURFACE_LOST_KHR;"
                "fail=vkGetPhysicalDeviceSurfaceFormatsKHR@1:VK_ERROR_SURFACE_LOST_KHR");
    // Starts as true so that the false expected below can only have been written by the failed
    // call.
    VkBool32 supported = VK_TRUE;
    EXPECT_EQ(
        vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice(), 0, surface_->handle(), &supported),
        surfaceLost);
    EXPECT_EQ(supported, VK_FALSE);
    // A count with real room behind it, so the zero expected below must have been written. A
    // caller that overlooks the error then finds no formats to read.
    uint32_t count = 8;
    std::vector<VkSurfaceFormatKHR> formats(count);
    EXPECT_EQ(vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice(), surface_->handle(), &count,
                                                   formats.data()),
              surfaceLost);
    EXPECT_EQ(count, 0u);
}

// Both forms of the query, read whole and read into too small an array.
TEST_F(VulkanLayerSurfaceQueryTest, HiddenFormatsAreLeftOutOfBothLists) {
    // The setting is given twice, and both formats must vanish: a later one adds to an earlier one
    // and does not replace it.
    openSurface("hide-surface-format=VK_FORMAT_B8G8R8A8_SRGB;"
                "hide-surface-format=VK_FORMAT_B8G8R8A8_UNORM");
    const VkPhysicalDevice device = physicalDevice();
    const auto formats = TeskTest::enumerateVk<VkSurfaceFormatKHR>(
        "vkGetPhysicalDeviceSurfaceFormatsKHR", [&](uint32_t* count, VkSurfaceFormatKHR* items) {
            return vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface_->handle(), count, items);
        });
    auto surfaceInfo = vkStructure<VkPhysicalDeviceSurfaceInfo2KHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SURFACE_INFO_2_KHR);
    surfaceInfo.surface = surface_->handle();
    uint32_t count = 0;
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceFormats2KHR(device, &surfaceInfo, &count, nullptr),
              VK_SUCCESS);
    // Must hold before the loop, which uses one index for both lists. It also shows that the
    // count-only form already leaves the hidden formats out.
    ASSERT_EQ(count, formats.size());
    // Vulkan reads the type of each element of the output array, so every one has to be set before
    // the call.
    std::vector<VkSurfaceFormat2KHR> formats2(
        count, vkStructure<VkSurfaceFormat2KHR>(VK_STRUCTURE_TYPE_SURFACE_FORMAT_2_KHR));
    ASSERT_EQ(vkGetPhysicalDeviceSurfaceFormats2KHR(device, &surfaceInfo, &count, formats2.data()),
              VK_SUCCESS);
    // Guards against an empty list, which would pass every check inside the loop.
    bool rgbaOffered = false;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        EXPECT_NE(formats[i].format, VK_FORMAT_B8G8R8A8_SRGB);
        EXPECT_NE(formats[i].format, VK_FORMAT_B8G8R8A8_UNORM);
        EXPECT_EQ(formats2[i].surfaceFormat.format, formats[i].format);
        rgbaOffered = rgbaOffered || formats[i].format == VK_FORMAT_R8G8B8A8_UNORM;
    }
    EXPECT_TRUE(rgbaOffered) << "the formats not hidden stay";
    // Room for one must be judged against the visible formats: with three visible the answer is
    // VK_INCOMPLETE, but with one visible it is VK_SUCCESS, however many were hidden.
    uint32_t one = 1;
    VkSurfaceFormatKHR first{};
    EXPECT_EQ(vkGetPhysicalDeviceSurfaceFormatsKHR(device, surface_->handle(), &one, &first),
              formats.size() > 1 ? VK_INCOMPLETE : VK_SUCCESS);
    // The single place must go to the first visible format, even if a hidden one came before it.
    EXPECT_EQ(first.format, formats.front().format);
}

using VulkanLayerAcquireTest = LayerWindowFixture;

// Calls the acquire directly instead of through a window's frames, once with an error and once
// with a success code, and uses the fence to tell whether an image was really acquired.
TEST_F(VulkanLayerAcquireTest, SecondAcquireEntryPointTakesFaultsToo) {
    openSwapchain("fail=vkAcquireNextImage2KHR@1:VK_ERROR_SURFACE_LOST_KHR;"
                  "fail=vkAcquireNextImage2KHR@2:VK_SUBOPTIMAL_KHR");
    const VkDevice device = device_->handle();
    const auto fenceInfo = vkStructure<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence acquired = VK_NULL_HANDLE;
    // Created unsignalled, which gives the VK_NOT_READY check below its meaning.
    ASSERT_EQ(vkCreateFence(device, &fenceInfo, nullptr, &acquired), VK_SUCCESS);
    auto info =
        vkStructure<VkAcquireNextImageInfoKHR>(VK_STRUCTURE_TYPE_ACQUIRE_NEXT_IMAGE_INFO_KHR);
    info.swapchain = swapchain_->handle();
    info.timeout = generousTimeoutNs;
    info.fence = acquired;
    // Bit 0 names the only physical device of an ungrouped device; Vulkan does not allow a mask of
    // zero.
    info.deviceMask = 1;
    uint32_t image = 0;
    EXPECT_EQ(vkAcquireNextImage2KHR(device, &info, &image), surfaceLost);
    // The failed acquire must leave the fence untouched, since the next call passes the same fence
    // and Vulkan requires it to be unsignalled.
    EXPECT_EQ(vkGetFenceStatus(device, acquired), VK_NOT_READY);
    // VK_SUBOPTIMAL_KHR still means that an image was acquired, so the real acquire has to happen
    // behind the injected result and signal the fence.
    EXPECT_EQ(vkAcquireNextImage2KHR(device, &info, &image), suboptimal);
    EXPECT_EQ(vkWaitForFences(device, 1, &acquired, VK_TRUE, generousTimeoutNs), VK_SUCCESS);
    // The wait above has finished with the fence, so no pending acquire still uses it.
    vkDestroyFence(device, acquired, nullptr);
}

} // namespace
} // namespace TeskVulkanLayer
