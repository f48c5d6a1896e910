#pragma once

#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanLayerInstance.h"
#include "tests/support/vulkan/VulkanTestWindow.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TeskTest {

// A Vulkan test window on a private test compositor, through the
// test-platform layer (with the faults a test asks for) and the validation
// layer. Any validation message, teardown included, fails the test.
class VulkanWindowFixture : public ::testing::Test {
protected:
    static inline const CompositorOptions outputOptions{.width = 1280, .height = 720};
    static constexpr uint32_t backgroundColour = 0x203040;
    // A safety net: a present that never completes fails the test instead
    // of hanging it.
    static constexpr uint64_t presentWaitNs = 5'000'000'000;

    VulkanWindowFixture();
    // Checks the messages the instance recorded against expectedMessages_.
    void TearDown() override;

    // Throws VulkanTestError when the window's set-up fails.
    void openWindow(const std::string& faults,
                    VkPresentModeKHR presentMode = VK_PRESENT_MODE_MAILBOX_KHR);
    void presentAndWait(uint32_t argb);
    // The first present maps the window. Sway shows it once the client has
    // acknowledged the configure that mapping brings and then presented
    // again; this waits for (and acknowledges) that configure.
    void awaitMappingConfigure();
    // The window's corners and centre show the colour (0xAARRGGBB), the
    // output around it the background.
    void expectWindowShows(uint32_t argb);

    HeadlessCompositor compositor_;
    std::optional<VulkanLayerEnvironment> layer_;
    std::optional<VulkanLayerInstance> instance_;
    std::optional<TestToplevel> toplevel_;
    std::optional<VulkanTestWindow> window_;
    // None by default: any validation message fails the test.
    std::vector<::testing::Matcher<std::string>> expectedMessages_;
};

} // namespace TeskTest
