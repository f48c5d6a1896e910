#pragma once

#include "VulkanTestDevice.h"
#include "VulkanTestFrameSlots.h"
#include "VulkanTestSurface.h"
#include "VulkanTestSwapchain.h"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>

namespace TeskTest {

class TestToplevel;

struct VulkanTestWindowOptions {
    // MAILBOX never blocks a present; FIFO paces presents at the output's
    // refresh. Both work on the headless compositor. FIFO when the surface
    // does not offer the mode asked for.
    VkPresentModeKHR presentMode = VK_PRESENT_MODE_MAILBOX_KHR;
};

// A minimal Vulkan client on a test toplevel: surface, device, swapchain at
// the toplevel's size (640x480 while the compositor leaves the size open),
// and frames that clear the image to one colour and present it with
// increasing present ids (1, 2, ...). Set-up failures throw VulkanTestError;
// frame operations return their VkResult so that tests see injected faults.
// The instance and the toplevel must outlive the window.
class VulkanTestWindow {
public:
    VulkanTestWindow(VkInstance instance, const TestToplevel& toplevel,
                     const VulkanTestWindowOptions& options = {});
    ~VulkanTestWindow();
    VulkanTestWindow(const VulkanTestWindow&) = delete;
    VulkanTestWindow& operator=(const VulkanTestWindow&) = delete;

    // Acquires, clears to the colour (0xAARRGGBB), submits and presents with
    // the next present id. Returns the first failure of those steps, else
    // the present's result, else VK_SUBOPTIMAL_KHR when the acquire said so.
    VkResult presentFrame(uint32_t argb);
    VkResult waitForPresent(uint64_t presentId, uint64_t timeoutNs) const;
    // Replaces the swapchain (after the device is idle) with one at the
    // toplevel's current size, e.g. after VK_ERROR_OUT_OF_DATE_KHR or a
    // configure. Present ids go on counting.
    VkResult recreateSwapchain();

    // The present id of the last present attempted; 0 before the first.
    uint64_t lastPresentId() const { return lastPresentId_; }
    const VulkanTestDevice& device() const { return device_; }
    const VulkanTestSwapchain& swapchain() const { return *swapchain_; }

private:
    SwapchainSettings currentSettings() const;

    const TestToplevel& toplevel_;
    VkPresentModeKHR presentMode_;
    VulkanTestSurface surface_;
    VulkanTestDevice device_;
    VulkanTestFrameSlots frames_;
    std::unique_ptr<VulkanTestSwapchain> swapchain_;
    uint64_t lastPresentId_ = 0;
};

} // namespace TeskTest
