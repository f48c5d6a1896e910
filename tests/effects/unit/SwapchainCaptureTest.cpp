#include "effects/SwapchainCapture.h"

#include <gtest/gtest.h>

namespace {

// Refused before anything is created: no device is needed.
TEST(SwapchainCaptureTest, OnlyEightBitRgbaSwapchainsAreCopied) {
    Vorel::SwapchainCapture capture;
    EXPECT_FALSE(capture.request(true)) << "unsupported";
    capture.setSupported(true);
    EXPECT_FALSE(capture.request(false)) << "no device or swapchain";
    ASSERT_TRUE(capture.request(true));
    EXPECT_FALSE(capture.request(true)) << "one at a time";
    // Four bytes a pixel, but ten bits a channel.
    EXPECT_FALSE(capture.record(VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE, VK_NULL_HANDLE,
                                {4, 4}, VK_FORMAT_A2B10G10R10_UNORM_PACK32));
    EXPECT_EQ(capture.takeError(), "Screenshot capture does not support the swapchain format");
    EXPECT_EQ(capture.takeError(), "");
    EXPECT_TRUE(capture.request(true)) << "the refused capture ended";
}

} // namespace
