/*
 * Forwards the capture calls to SwapchainCapture, and itself keeps the list of offscreen command
 * buffers and guards changes to the pass cache. Command buffers enter the list with a serial in
 * trackSubmission() and are freed through the frame backend once that serial is reached.
 * ensurePassCache() ties the two together: it drains the list before the cached objects are
 * replaced.
 */
#include "effects/VulkanOffscreenBackend.h"

#include "renderer/VulkanFrameBackend.h"
#include "renderer/VulkanRenderer.h"

#include <algorithm>

namespace Vorel {
namespace {

// Five seconds in nanoseconds, a value too large for 32 bits.
constexpr std::uint64_t passCacheWaitNs = 5'000'000'000;

} // namespace

void VulkanOffscreenBackend::setSwapchainCaptureSupported(bool supported) {
    capture_.setSupported(supported);
}

bool VulkanOffscreenBackend::swapchainCaptureSupported() const {
    return capture_.supported();
}

bool VulkanOffscreenBackend::requestCapture(bool available) {
    return capture_.request(available);
}

bool VulkanOffscreenBackend::recordCapture(VkDevice device, VkPhysicalDevice physicalDevice,
                                           VkCommandBuffer commandBuffer, VkImage swapchainImage,
                                           VkExtent2D extent, VkFormat format) {
    return capture_.record(device, physicalDevice, commandBuffer, swapchainImage, extent, format);
}

void VulkanOffscreenBackend::onFrameSubmitted(std::uint64_t serial) {
    capture_.onFrameSubmitted(serial);
}

void VulkanOffscreenBackend::cancelUnsubmittedCapture(VkDevice device) {
    capture_.cancelUnsubmitted(device);
}

void VulkanOffscreenBackend::collectCapture(VkDevice device, std::uint64_t completedSerial) {
    capture_.collect(device, completedSerial);
}

bool VulkanOffscreenBackend::takeCapture(std::vector<std::uint8_t>& pixels, int& width,
                                         int& height) {
    return capture_.take(pixels, width, height);
}

std::string VulkanOffscreenBackend::takeCaptureError() {
    return capture_.takeError();
}

void VulkanOffscreenBackend::trackSubmission(VkCommandBuffer commandBuffer, std::uint64_t serial) {
    // Serial 0 or a null buffer is not tracked, so nothing here will free that command buffer.
    if (commandBuffer && serial)
        submissions_.push_back({commandBuffer, serial});
}

void VulkanOffscreenBackend::collectSubmissions(VulkanFrameBackend& frames, VkDevice device) {
    // Asked once, so all entries are judged against the same point: with 5 completed, serial 4 is
    // freed and serial 6 stays.
    const std::uint64_t completed = frames.completed(device);
    std::erase_if(submissions_, [&frames, completed](const Submission& submission) {
        if (submission.serial > completed)
            return false;
        frames.freeTransientCommandBuffer(submission.commandBuffer);
        return true;
    });
}

bool VulkanOffscreenBackend::waitForSubmissions(VulkanFrameBackend& frames, VkDevice device,
                                                std::uint64_t timeoutNs) {
    if (submissions_.empty())
        return true;
    // Serials complete in rising order, so waiting for the highest covers the others: for 3, 8 and
    // 5 one wait on 8 is enough.
    std::uint64_t highest = 0;
    for (const Submission& submission : submissions_)
        highest = std::max(highest, submission.serial);
    // On a timeout or error the list is kept whole, as the GPU may still be running these buffers;
    // a later call can try again.
    if (frames.wait(device, highest, timeoutNs) != VK_SUCCESS)
        return false;
    collectSubmissions(frames, device);
    return true;
}

void VulkanOffscreenBackend::discardSubmissions(VulkanFrameBackend& frames) {
    // Serials are not checked here, so the GPU must be finished with these buffers before the
    // call.
    for (const Submission& submission : submissions_)
        frames.freeTransientCommandBuffer(submission.commandBuffer);
    submissions_.clear();
}

bool VulkanOffscreenBackend::ensurePassCache(VulkanRenderer& renderer, VkImage target, int width,
                                             int height, VkFormat colour, VkFormat depthStencil,
                                             VkSampleCountFlagBits samples) {
    const OffscreenPassCache::Key key{width, height, colour, depthStencil, samples};
    const VkDevice device = renderer.window_backend->device;
    // Nothing the GPU may still use is replaced.
    if (passCache_.changeFor(key, target) != OffscreenPassCache::Change::None &&
        !waitForSubmissions(*renderer.frame_backend, device, passCacheWaitNs))
        return false;
    // Reached without any wait when neither the key nor the target changed. If the wait above
    // failed, the old cache is still in place.
    return passCache_.ensure(device, renderer.window_backend->physicalDevice, key, target);
}

void VulkanOffscreenBackend::destroyPassCache(VulkanRenderer& renderer) {
    passCache_.release(renderer.window_backend->device);
}

void VulkanOffscreenBackend::shutdown(VkDevice device) {
    // Both members free device objects, so this must run before the device is destroyed.
    capture_.shutdown(device);
    passCache_.release(device);
}

} // namespace Vorel
