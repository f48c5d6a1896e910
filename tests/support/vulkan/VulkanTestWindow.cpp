/*
 * Takes each frame through a fixed chain: a frame slot supplies the acquire semaphore and the
 * command buffer, and the acquired image supplies the semaphore that links the submit to the
 * present. The surface comes before the device, and the device before the frames and the
 * swapchain, because each is built from the earlier ones. Recreation and destruction wait for the
 * device to go idle first, since pending work still refers to swapchain objects.
 */
#include "VulkanTestWindow.h"

#include "VulkanTestClear.h"
#include "VulkanTestError.h"
#include "tests/support/wayland/TestToplevel.h"

namespace TeskTest {
namespace {

// The size to ask for when the compositor leaves it to the client.
constexpr VkExtent2D unconstrainedExtent{640, 480};

// One unusable dimension replaces both, so 800x0 becomes 640x480, not 800x480. Checking before the
// casts keeps a negative size from turning into a huge unsigned one.
VkExtent2D extentOf(const TestToplevel& toplevel) {
    if (toplevel.width() <= 0 || toplevel.height() <= 0)
        return unconstrainedExtent;
    return {static_cast<uint32_t>(toplevel.width()), static_cast<uint32_t>(toplevel.height())};
}

} // namespace

VulkanTestWindow::VulkanTestWindow(VkInstance instance, const TestToplevel& toplevel,
                                   const VulkanTestWindowOptions& options)
    : toplevel_(toplevel)
    , presentMode_(options.presentMode)
    , surface_(instance, toplevel.display(), toplevel.surface())
    , device_(instance, surface_.handle())
    , frames_(device_)
    , swapchain_(
          std::make_unique<VulkanTestSwapchain>(device_, surface_.handle(), currentSettings())) {}

VulkanTestWindow::~VulkanTestWindow() {
    // Frames still in flight use the swapchain's semaphores and images.
    vkDeviceWaitIdle(device_.handle());
}

VkResult VulkanTestWindow::presentFrame(uint32_t argb) {
    VulkanTestFrameSlots::Slot* slot = nullptr;
    if (VkResult ready = frames_.next(slot); ready != VK_SUCCESS)
        return ready;
    uint32_t image = 0;
    const VkResult acquired = swapchain_->acquire(slot->acquired, image);
    // A suboptimal acquire still hands over an image and signals the semaphore, so the frame has
    // to go on and use both.
    if (acquired != VK_SUCCESS && acquired != VK_SUBOPTIMAL_KHR)
        return acquired;
    recordClearFrame(slot->commands, swapchain_->image(image), argb);
    if (VkResult submitted = frames_.submit(*slot, swapchain_->renderedSemaphore(image));
        submitted != VK_SUCCESS)
        return submitted;
    // The id goes up before the call, so a failed present uses one up, while a failure in an
    // earlier step does not.
    const VkResult presented = swapchain_->present(image, ++lastPresentId_);
    return presented == VK_SUCCESS ? acquired : presented;
}

VkResult VulkanTestWindow::waitForPresent(uint64_t presentId, uint64_t timeoutNs) const {
    return device_.waitForPresent(swapchain_->handle(), presentId, timeoutNs);
}

VkResult VulkanTestWindow::recreateSwapchain() {
    if (VkResult idle = vkDeviceWaitIdle(device_.handle()); idle != VK_SUCCESS)
        return idle;
    try {
        // The old swapchain has to exist while its handle is passed on. If the constructor throws,
        // the assignment is not reached and swapchain_ keeps the old object.
        auto replacement = std::make_unique<VulkanTestSwapchain>(
            device_, surface_.handle(), currentSettings(), swapchain_->handle());
        swapchain_ = std::move(replacement);
    } catch (const VulkanTestError& error) {
        return error.result();
    }
    return VK_SUCCESS;
}

SwapchainSettings VulkanTestWindow::currentSettings() const {
    return {extentOf(toplevel_), presentMode_};
}

} // namespace TeskTest
