/*
 * Forwards capture requests to the offscreen backend, giving it the completed timeline serial
 * first so that it can collect a copy the GPU has finished. Without that backend, calls report
 * false or an empty error.
 */
#include "renderer/VulkanRenderer.h"

// Copies of presented frames, through the capture backend.
namespace Vorel {

bool VulkanRenderer::request_swapchain_capture() {
    if (!offscreen_backend)
        return false;
    const VkDevice device = window_backend->device;
    if (device)
        offscreen_backend->collectCapture(device, frame_backend->completed(device));
    // Without a device or swapchain the request is still forwarded, with false as its argument.
    return offscreen_backend->requestCapture(device && window_backend->generation.swapchain);
}

bool VulkanRenderer::poll_swapchain_capture(std::vector<std::uint8_t>& pixels, int& outWidth,
                                            int& outHeight) {
    if (!offscreen_backend)
        return false;
    // Only collecting needs a device; takeCapture is tried either way.
    if (const VkDevice device = window_backend->device)
        offscreen_backend->collectCapture(device, frame_backend->completed(device));
    return offscreen_backend->takeCapture(pixels, outWidth, outHeight);
}

bool VulkanRenderer::supports_swapchain_capture() const {
    return offscreen_backend && offscreen_backend->swapchainCaptureSupported();
}

std::string VulkanRenderer::take_swapchain_capture_error() {
    return offscreen_backend ? offscreen_backend->takeCaptureError() : std::string();
}

} // namespace Vorel
