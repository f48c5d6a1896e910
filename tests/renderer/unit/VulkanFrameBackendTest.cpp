/*
 * Checks the retire queue and the serial counters of the frame backend, and the move and reset of
 * a swapchain generation, with null Vulkan handles. Callbacks are queued by retire under a serial;
 * drainCompleted runs those whose serial has been reached, or all of them when its flag is set,
 * while shutdown drops them. The cases write completedSerial by hand in place of the progress a
 * GPU would report.
 */
#include "renderer/VulkanFrameBackend.h"

#include "renderer/SwapchainGeneration.h"

#include <gtest/gtest.h>

#include <string>

namespace Vorel {
namespace {

// Without a timeline the backend answers from its stored serials and never
// calls Vulkan, which these cases rely on.
TEST(VulkanFrameBackendTest, DrainRunsCompletedEntriesInOrderAndKeepsTheRest) {
    VulkanFrameBackend frames;
    std::string ran;
    frames.retire(5, [&] { ran += "A"; });
    frames.retire(3, [&] { ran += "B"; });
    frames.retire(9, [&] { ran += "C"; });
    // An entry may come without a callback. Calling an empty std::function would throw, so the
    // drain has to drop it uncalled.
    frames.retire(1, {});
    // Serials 5, 3 and 1 are due and 9 is not. A runs before B because it was queued first,
    // although its serial is higher.
    frames.completedSerial = 5;
    frames.drainCompleted(VK_NULL_HANDLE, false);
    EXPECT_EQ(ran, "AB");
    ASSERT_EQ(frames.retireQueue.size(), 1u);
    EXPECT_EQ(frames.retireQueue[0].serial, 9u);
    // completedSerial is still 5, so it is the flag alone that makes the entry for 9 run.
    frames.drainCompleted(VK_NULL_HANDLE, true);
    EXPECT_EQ(ran, "ABC");
    EXPECT_TRUE(frames.retireQueue.empty());
}

TEST(VulkanFrameBackendTest, WithoutTimelineOrDeviceNothingIsSubmittedOrWaitedFor) {
    VulkanFrameBackend frames;
    VkResult result = VK_SUCCESS;
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    // Serial 0 stands for nothing submitted, and the reason goes into result, which starts as a
    // success to show that it is written. A failed submission uses up no serial.
    EXPECT_EQ(frames.submit(VK_NULL_HANDLE, info, VK_NULL_HANDLE, result), 0u);
    EXPECT_EQ(result, VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(frames.nextSerial, 1u);
    frames.completedSerial = 4;
    // Serials 0 and 4 are not above completedSerial, so both waits succeed even with a timeout of
    // zero.
    EXPECT_EQ(frames.wait(VK_NULL_HANDLE, 0, 0), VK_SUCCESS);
    EXPECT_EQ(frames.wait(VK_NULL_HANDLE, 4, 0), VK_SUCCESS);
    EXPECT_EQ(frames.completed(VK_NULL_HANDLE), 4u);
    EXPECT_EQ(frames.waitForCurrentFrame(0), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(frames.resetCurrentFrame(), VK_ERROR_INITIALIZATION_FAILED);
    // Starts out non-null to show that a failed allocation clears the handle.
    VkCommandBuffer commandBuffer = reinterpret_cast<VkCommandBuffer>(std::uintptr_t{1});
    EXPECT_EQ(frames.allocateTransientCommandBuffer(commandBuffer), VK_ERROR_INITIALIZATION_FAILED);
    EXPECT_EQ(commandBuffer, VK_NULL_HANDLE);
    EXPECT_EQ(frames.initialize(VK_NULL_HANDLE, 0, 2), VK_ERROR_INITIALIZATION_FAILED);
}

TEST(VulkanFrameBackendTest, ShutdownWithoutDeviceDropsCallbacksUncalled) {
    VulkanFrameBackend frames;
    bool called = false;
    frames.retire(1, [&] { called = true; });
    // Serial 1 is long complete at 7, so the callback is not held back for being too early.
    frames.completedSerial = 7;
    frames.nextSerial = 8;
    frames.shutdown();
    EXPECT_FALSE(called);
    EXPECT_TRUE(frames.retireQueue.empty());
    EXPECT_EQ(frames.nextSerial, 1u);
    EXPECT_EQ(frames.completedSerial, 0u);
}

TEST(SwapchainGenerationTest, ResetWithoutDeviceOnlyClearsAndMovesLeaveTheSourceEmpty) {
    SwapchainGeneration generation;
    generation.colorFormat = VK_FORMAT_B8G8R8A8_SRGB;
    generation.sampleCount = VK_SAMPLE_COUNT_4_BIT;
    generation.images.resize(3);
    generation.lastPresentId = 9;
    SwapchainGeneration moved;
    moved = std::move(generation);
    EXPECT_EQ(moved.images.size(), 3u);
    EXPECT_EQ(moved.lastPresentId, 9u);
    EXPECT_TRUE(generation.images.empty());
    EXPECT_EQ(generation.colorFormat, VK_FORMAT_UNDEFINED);
    // A move that cleared its target before reading the source would lose the three images here.
    auto& self = moved;
    moved = std::move(self);
    EXPECT_EQ(moved.images.size(), 3u);
    moved.reset();
    // Reset brings back the default formats and a sample count of one, not zeros.
    EXPECT_EQ(moved.depthStencilFormat, VK_FORMAT_D24_UNORM_S8_UINT);
    EXPECT_EQ(moved.sampleCount, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_TRUE(moved.images.empty());
}

} // namespace
} // namespace Vorel
