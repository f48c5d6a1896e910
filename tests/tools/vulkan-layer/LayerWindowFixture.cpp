/*
 * Builds the Vulkan objects a test asks for on one Wayland toplevel and takes them down in
 * dependency order. openSwapchain builds on openSurface, while openWindow leaves surface_, device_
 * and swapchain_ empty and relies on the window's own objects.
 */
#include "LayerWindowFixture.h"

#include "tests/support/vulkan/VulkanTestError.h"

namespace TeskVulkanLayer {

LayerWindowFixture::LayerWindowFixture() {
    // Exported before the toplevel and any instance are made, so that both start with this
    // environment in place.
    compositor_.exportEnvironment();
    toplevel_ = std::make_unique<TeskTest::TestToplevel>();
}

void LayerWindowFixture::TearDown() {
    window_.reset();
    // Null unless openSwapchain ran. Waiting lets queued work finish before the swapchain goes;
    // then device, surface and, in the base class, the instance follow.
    if (device_)
        vkDeviceWaitIdle(device_->handle());
    swapchain_.reset();
    device_.reset();
    surface_.reset();
    LayerDeviceFixture::TearDown();
}

void LayerWindowFixture::openSurface(const std::string& faults) {
    TeskTest::requireVkSuccess(
        createInstance(faults, {VK_KHR_GET_SURFACE_CAPABILITIES_2_EXTENSION_NAME}),
        "vkCreateInstance");
    surface_ = std::make_unique<TeskTest::VulkanTestSurface>(instance(), toplevel_->display(),
                                                             toplevel_->surface());
}

void LayerWindowFixture::openSwapchain(const std::string& faults) {
    openSurface(faults);
    device_ = std::make_unique<TeskTest::VulkanTestDevice>(instance(), surface_->handle());
    swapchain_ = std::make_unique<TeskTest::VulkanTestSwapchain>(
        *device_, surface_->handle(), TeskTest::SwapchainSettings{swapchainExtent});
}

void LayerWindowFixture::openWindow(const std::string& faults) {
    TeskTest::requireVkSuccess(createInstance(faults), "vkCreateInstance");
    window_ = std::make_unique<TeskTest::VulkanTestWindow>(instance(), *toplevel_);
}

VkResult LayerWindowFixture::waitForPresent(VkSwapchainKHR swapchain, uint64_t presentId,
                                            uint64_t timeoutNs) const {
    // Needs openWindow or openSwapchain first: after openSurface alone both pointers are null.
    const auto& device = window_ ? window_->device() : *device_;
    return device.waitForPresent(swapchain, presentId, timeoutNs);
}

} // namespace TeskVulkanLayer
