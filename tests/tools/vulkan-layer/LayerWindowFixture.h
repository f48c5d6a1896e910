#pragma once

#include "LayerDeviceFixture.h"
#include "tests/support/vulkan/VulkanTestDevice.h"
#include "tests/support/vulkan/VulkanTestSurface.h"
#include "tests/support/vulkan/VulkanTestSwapchain.h"
#include "tests/support/vulkan/VulkanTestWindow.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <memory>

namespace TeskVulkanLayer {

// The layer on a window of a private headless compositor. A test opens what
// it needs: a surface alone (surface queries), a swapchain without frames
// (its lifetime), or a test window that clears and presents frames.
class LayerWindowFixture : public LayerDeviceFixture {
protected:
    LayerWindowFixture();
    void TearDown() override;

    void openSurface(const std::string& faults = {});
    void openSwapchain(const std::string& faults = {});
    void openWindow(const std::string& faults = {});

    VkResult waitForPresent(VkSwapchainKHR swapchain, uint64_t presentId,
                            uint64_t timeoutNs = generousTimeoutNs) const;
    // Bounds a wait that is expected to end at once, or not to end at all.
    static constexpr uint64_t generousTimeoutNs = 10'000'000'000;

    TeskTest::HeadlessCompositor compositor_;
    std::unique_ptr<TeskTest::TestToplevel> toplevel_;
    std::unique_ptr<TeskTest::VulkanTestSurface> surface_;
    std::unique_ptr<TeskTest::VulkanTestDevice> device_;
    std::unique_ptr<TeskTest::VulkanTestSwapchain> swapchain_;
    std::unique_ptr<TeskTest::VulkanTestWindow> window_;
};

} // namespace TeskVulkanLayer
