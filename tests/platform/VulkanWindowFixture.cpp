#include "VulkanWindowFixture.h"

#include "tests/support/wayland/Screenshot.h"

#include <utility>

namespace TeskTest {
namespace {

constexpr const char* windowTitle = "tesk-vulkan-test-window";
constexpr int colourTolerance = 3;
// Pixels between a checked point and the window's edge.
constexpr int edgeInset = 2;

} // namespace

VulkanWindowFixture::VulkanWindowFixture()
    : compositor_(outputOptions) {
    // The test compositor centres the window at the size it asks for, with
    // background around it.
    compositor_.exportEnvironment();
}

void VulkanWindowFixture::TearDown() {
    window_.reset();
    toplevel_.reset();
    if (instance_) {
        EXPECT_THAT(instance_->messages(), ::testing::ElementsAreArray(expectedMessages_));
    }
}

void VulkanWindowFixture::openWindow(const std::string& faults, VkPresentModeKHR presentMode) {
    layer_.emplace(faults);
    instance_.emplace(VulkanLayerInstance::waylandSurfaceExtensions());
    ASSERT_EQ(instance_->result(), VK_SUCCESS);
    toplevel_.emplace(windowTitle);
    window_.emplace(instance_->handle(), *toplevel_,
                    VulkanTestWindowOptions{.presentMode = presentMode});
}

void VulkanWindowFixture::presentAndWait(uint32_t argb) {
    ASSERT_EQ(window_->presentFrame(argb), VK_SUCCESS);
    ASSERT_EQ(window_->waitForPresent(window_->lastPresentId(), presentWaitNs), VK_SUCCESS);
}

void VulkanWindowFixture::awaitMappingConfigure() {
    // Sway leaves a new toplevel's size open (0x0) until it is mapped.
    ASSERT_TRUE(toplevel_->dispatchUntil([this] { return toplevel_->width() > 0; }));
}

void VulkanWindowFixture::expectWindowShows(uint32_t argb) {
    // Once a roundtrip on the window's connection is over, the compositor
    // has handled its last commit.
    toplevel_->roundtrip();
    const Screenshot shot = Screenshot::ofOutput(compositor_);
    const VkExtent2D extent = window_->swapchain().extent();
    const int width = static_cast<int>(extent.width);
    const int height = static_cast<int>(extent.height);
    const int left = (outputOptions.width - width) / 2;
    const int top = (outputOptions.height - height) / 2;
    const int right = left + width - 1 - edgeInset;
    const int bottom = top + height - 1 - edgeInset;
    const uint32_t rgb = argb & 0xFFFFFF;
    for (auto [x, y] : {std::pair{left + edgeInset, top + edgeInset},
                        std::pair{right, top + edgeInset}, std::pair{left + edgeInset, bottom},
                        std::pair{right, bottom}, std::pair{left + width / 2, top + height / 2}}) {
        EXPECT_TRUE(shot.colourNear(x, y, rgb, colourTolerance));
        // The compositor's own reading agrees with the screencopy one.
        EXPECT_EQ(compositor_.control().pixel(x, y), shot.colourAt(x, y));
    }
    EXPECT_TRUE(
        shot.colourNear(left - edgeInset, top + height / 2, backgroundColour, colourTolerance));
    EXPECT_TRUE(shot.colourNear(left + width / 2, top + height + edgeInset, backgroundColour,
                                colourTolerance));
}

} // namespace TeskTest
