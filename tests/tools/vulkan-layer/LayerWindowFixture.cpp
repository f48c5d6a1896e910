#include "LayerWindowFixture.h"

namespace TeskVulkanLayer {
namespace {

// Any size does on a Wayland surface, which lets the client choose.
constexpr VkExtent2D swapchainExtent{640, 480};

} // namespace

LayerWindowFixture::LayerWindowFixture() {
    compositor_.exportEnvironment();
    toplevel_ = std::make_unique<TeskTest::TestToplevel>();
}

void LayerWindowFixture::TearDown() {
    window_.reset();
    if (device_)
        vkDeviceWaitIdle(device_->handle());
    swapchain_.reset();
    device_.reset();
    surface_.reset();
    LayerDeviceFixture::TearDown();
}

void LayerWindowFixture::openSurface(const std::string& faults) {
    ASSERT_EQ(createInstance(faults, {VK_KHR_GET_SURFACE_CAPABILITIES_2_EXTENSION_NAME}),
              VK_SUCCESS);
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
    ASSERT_EQ(createInstance(faults), VK_SUCCESS);
    window_ = std::make_unique<TeskTest::VulkanTestWindow>(instance(), *toplevel_);
}

VkResult LayerWindowFixture::waitForPresent(VkSwapchainKHR swapchain, uint64_t presentId,
                                            uint64_t timeoutNs) const {
    const auto& device = window_ ? window_->device() : *device_;
    return device.waitForPresent(swapchain, presentId, timeoutNs);
}

} // namespace TeskVulkanLayer
