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
// Opening throws VulkanTestError on failure, which ends the test.
class LayerWindowFixture : public LayerDeviceFixture {
protected:
    LayerWindowFixture();
    void TearDown() override;

    void openSurface(const std::string& faults = {});
    void openSwapchain(const std::string& faults = {});
    void openWindow(const std::string& faults = {});

    VkResult waitForPresent(VkSwapchainKHR swapchain, uint64_t presentId,
                            uint64_t timeoutNs = generousTimeoutNs) const;

    // The colour frames are cleared to; which one does not matter.
    static constexpr uint32_t clearColour = 0xff3366cc;
    // Any size does on a Wayland surface, which lets the client choose.
    static constexpr VkExtent2D swapchainExtent{640, 480};

    TeskTest::HeadlessCompositor compositor_;
    std::unique_ptr<TeskTest::TestToplevel> toplevel_;
    std::unique_ptr<TeskTest::VulkanTestSurface> surface_;
    std::unique_ptr<TeskTest::VulkanTestDevice> device_;
    std::unique_ptr<TeskTest::VulkanTestSwapchain> swapchain_;
    std::unique_ptr<TeskTest::VulkanTestWindow> window_;
};

} // namespace TeskVulkanLayer
