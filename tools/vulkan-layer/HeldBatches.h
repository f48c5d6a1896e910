#pragma once

#include "tools/vulkan-layer/PNextChain.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace TeskVulkanLayer {

// The batches of one vkQueueSubmit, each made to wait for one value of a
// timeline semaphore besides its own waits (its timeline values kept), for
// as long as the object lives. The caller's chains lend their timeline
// structures meanwhile.
class HeldBatches {
public:
    HeldBatches(uint32_t count, const VkSubmitInfo* submits, VkSemaphore semaphore, uint64_t value);
    HeldBatches(const HeldBatches&) = delete;
    HeldBatches& operator=(const HeldBatches&) = delete;

    uint32_t count() const { return static_cast<uint32_t>(submits_.size()); }
    const VkSubmitInfo* submits() const { return submits_.data(); }

private:
    struct Waits {
        std::vector<VkSemaphore> semaphores;
        std::vector<VkPipelineStageFlags> stages;
        std::vector<uint64_t> values;
        VkTimelineSemaphoreSubmitInfo timeline{};
    };

    void hold(VkSubmitInfo& batch, Waits& waits, VkSemaphore semaphore, uint64_t value);

    std::vector<VkSubmitInfo> submits_;
    std::vector<Waits> waits_;
    std::vector<std::unique_ptr<PNextChainDetach>> lent_;
};

} // namespace TeskVulkanLayer
