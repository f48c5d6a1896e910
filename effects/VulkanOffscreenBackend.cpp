#include "effects/VulkanOffscreenBackend.h"

#include "renderer/VulkanFrameBackend.h"

#include <algorithm>

namespace Vorel {

bool VulkanOffscreenBackend::requestCapture(bool) {
    return false;
}

bool VulkanOffscreenBackend::recordCapture(VkDevice, VkPhysicalDevice, VkCommandBuffer, VkImage,
                                           VkExtent2D, VkFormat) {
    return false;
}

bool VulkanOffscreenBackend::takeCapture(std::vector<std::uint8_t>&, int&, int&) {
    return false;
}

void VulkanOffscreenBackend::trackSubmission(VkCommandBuffer commandBuffer, std::uint64_t serial) {
    submissions_.push_back({commandBuffer, serial});
}

void VulkanOffscreenBackend::collectSubmissions(VulkanFrameBackend& frames, VkDevice device) {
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
    std::uint64_t highest = 0;
    for (const Submission& submission : submissions_)
        highest = std::max(highest, submission.serial);
    if (frames.wait(device, highest, timeoutNs) != VK_SUCCESS)
        return false;
    collectSubmissions(frames, device);
    return true;
}

void VulkanOffscreenBackend::discardSubmissions(VulkanFrameBackend& frames) {
    for (const Submission& submission : submissions_)
        frames.freeTransientCommandBuffer(submission.commandBuffer);
    submissions_.clear();
}

bool VulkanOffscreenBackend::ensurePassCache(VulkanRenderer&, vk::Texture&, int, int, VkFormat,
                                             VkFormat, VkSampleCountFlagBits) {
    return false;
}

void VulkanOffscreenBackend::shutdown(VkDevice) {
    submissions_.clear();
    captureSupported_ = false;
}

} // namespace Vorel
