/*
 * Copies the batches of a submission and appends one timeline wait to each copy. The enlarged wait
 * arrays belong to this object, which therefore has to live through the submit call.
 */
#include "tools/vulkan-layer/HeldBatches.h"

namespace TeskVulkanLayer {

namespace {
constexpr VkStructureType timelineType = VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO;
}

HeldBatches::HeldBatches(uint32_t count, const VkSubmitInfo* submits, VkSemaphore semaphore,
                         uint64_t value)
    : submits_(submits, submits + count)
    , waits_(count) {
    // Both vectors already have their final size, so the pointers that hold stores into their
    // elements stay valid.
    for (uint32_t index = 0; index < count; ++index)
        hold(submits_[index], waits_[index], semaphore, value);
}

// Two waits with values 5 and 0 plus a held value of 9 become three waits with values 5, 0 and 9.
void HeldBatches::hold(VkSubmitInfo& batch, Waits& waits, VkSemaphore semaphore, uint64_t value) {
    const auto* given = findInChain<VkTimelineSemaphoreSubmitInfo>(batch.pNext, timelineType);
    const uint32_t count = batch.waitSemaphoreCount;
    waits.semaphores.assign(batch.pWaitSemaphores, batch.pWaitSemaphores + count);
    waits.stages.assign(batch.pWaitDstStageMask, batch.pWaitDstStageMask + count);
    // Values of binary waits are ignored; a batch without any gives none.
    if (given && given->waitSemaphoreValueCount == count)
        waits.values.assign(given->pWaitSemaphoreValues, given->pWaitSemaphoreValues + count);
    else
        waits.values.assign(count, 0);
    waits.semaphores.push_back(semaphore);
    waits.stages.push_back(VK_PIPELINE_STAGE_ALL_COMMANDS_BIT);
    waits.values.push_back(value);
    // Copying keeps the caller's signal values; the wait fields are replaced below.
    if (given)
        waits.timeline = *given;
    waits.timeline.sType = timelineType;
    waits.timeline.waitSemaphoreValueCount = static_cast<uint32_t>(waits.values.size());
    waits.timeline.pWaitSemaphoreValues = waits.values.data();
    // A chain may hold only one structure of this type, so the caller's comes out before the new
    // one is linked in.
    lent_.push_back(std::make_unique<PNextChainDetach>(&batch.pNext, std::span(&timelineType, 1)));
    waits.timeline.pNext = batch.pNext;
    batch.pNext = &waits.timeline;
    batch.waitSemaphoreCount = static_cast<uint32_t>(waits.semaphores.size());
    batch.pWaitSemaphores = waits.semaphores.data();
    batch.pWaitDstStageMask = waits.stages.data();
}

} // namespace TeskVulkanLayer
