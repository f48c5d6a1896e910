#pragma once

#include "renderer/CommandMemoryPool.h"

#include <vulkan/vulkan_core.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace vk {
class TransferBatch;
}

namespace Vorel {

// The GPU clock of one renderer: the frames in flight (command buffers,
// image-available semaphores, in-flight fences) and a timeline semaphore
// that every submission signals with a fresh serial. Serial 0 means nothing
// to wait for. Deferred work runs once its serial has completed. Process
// thread only.
class VulkanFrameBackend {
public:
    struct RetireEntry {
        std::uint64_t serial = 0;
        std::function<void()> callback;
    };

    VulkanFrameBackend() = default;
    ~VulkanFrameBackend();
    VulkanFrameBackend(const VulkanFrameBackend&) = delete;
    VulkanFrameBackend& operator=(const VulkanFrameBackend&) = delete;

    // Builds everything for that many frames in flight; on failure the
    // backend is empty and the failing call's result is returned.
    VkResult initialize(VkDevice device, std::uint32_t queueFamilyIndex, std::uint64_t frameCount);
    // Safe to call repeatedly.
    void shutdown();

    bool createTimeline(VkDevice device);
    void destroyTimeline(VkDevice device);

    // One submission that also signals the timeline; the serial, or 0 when
    // the queue refused it (the serial stays consumed).
    std::uint64_t submit(VkQueue queue, const VkSubmitInfo& info, VkFence fence, VkResult& result);
    VkResult wait(VkDevice device, std::uint64_t serial, std::uint64_t timeoutNs);
    VkResult submitAndWait(VkDevice device, VkQueue queue, const VkSubmitInfo& info,
                           std::uint64_t timeoutNs);
    std::uint64_t completed(VkDevice device);

    void retire(std::uint64_t serial, std::function<void()> callback);
    // Runs (in order) the entries whose serial has completed, or all of them.
    void drainCompleted(VkDevice device, bool force);

    VkResult waitForFence(VkFence fence, std::uint64_t timeoutNs);
    VkResult waitForCurrentFrame(std::uint64_t timeoutNs);
    VkResult resetCurrentFrame();

    VkResult allocateTransientCommandBuffer(VkCommandBuffer& out);
    void freeTransientCommandBuffer(VkCommandBuffer commandBuffer);
    VkResult createCompletionFence(VkFence& out, bool signaled);
    void destroyCompletionFence(VkFence fence);

    // One-shot command buffers.
    VkCommandPool commandPool = VK_NULL_HANDLE;
    // Each frame's command buffer comes from a pool of its own.
    std::vector<VkCommandPool> framePools;
    std::vector<VkCommandBuffer> commandBuffers;
    std::vector<VkSemaphore> imageAvailableSemaphores;
    std::vector<VkFence> inFlightFences;
    std::size_t currentFrame = 0;
    VkSemaphore timeline = VK_NULL_HANDLE;
    std::uint64_t nextSerial = 1;
    std::uint64_t lastSubmittedSerial = 0;
    std::uint64_t completedSerial = 0;
    std::vector<RetireEntry> retireQueue;
    VkDevice device = VK_NULL_HANDLE;
    // How long a synchronous one-shot transfer (texture upload, read-back)
    // may take before it counts as failed.
    std::uint64_t oneShotTimeoutNs = 5'000'000'000;
    // While a frame is recorded: where texture uploads record their
    // commands, to go with the frame's submission. Null otherwise.
    vk::TransferBatch* transferBatch = nullptr;

private:
    // Memory of the frame pools' commands; the destructor's shutdown
    // destroys the pools before it goes.
    CommandMemoryPool commandMemory_;

    VkResult createFrames(std::uint32_t queueFamilyIndex, std::uint64_t frameCount);
    void resetSerials();
};

} // namespace Vorel
