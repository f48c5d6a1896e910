/*
 * Lets frames overlap on the GPU while keeping a command buffer from being reused too early. The
 * caller takes a slot with next(), acquires an image with the slot's semaphore, records into its
 * command buffer and passes it to submit(). Each successful submission gets the next number on a
 * shared timeline semaphore, and the slot remembers it for the wait in a later next(). Both calls
 * return the Vulkan result, while set-up failures throw.
 */
#include "VulkanTestFrameSlots.h"

#include "VulkanTestDevice.h"
#include "VulkanTestError.h"

namespace TeskTest {
namespace {

// Long enough for any software frame, short enough that a stuck frame fails
// the test instead of hanging it.
constexpr uint64_t frameTimeoutNs = 5'000'000'000;

// The value counts only for a timeline semaphore; Vulkan ignores it for a binary one, which can
// leave it at 0.
VkSemaphoreSubmitInfo semaphoreSubmit(VkSemaphore semaphore, VkPipelineStageFlags2 stages,
                                      uint64_t value = 0) {
    VkSemaphoreSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO;
    info.semaphore = semaphore;
    info.value = value;
    info.stageMask = stages;
    return info;
}

} // namespace

VulkanTestFrameSlots::VulkanTestFrameSlots(const VulkanTestDevice& device)
    : device_(device) {
    // The destructor does not run when a constructor throws, so whatever was already created is
    // released here.
    try {
        create();
    } catch (...) {
        destroy();
        throw;
    }
}

VulkanTestFrameSlots::~VulkanTestFrameSlots() {
    destroy();
}

VkResult VulkanTestFrameSlots::next(Slot*& slot) {
    slot = &slots_[nextSlot_];
    // Advances before the wait, so the turn passes on even if the wait fails. With two slots the
    // order is 0, 1, 0, 1.
    nextSlot_ = (nextSlot_ + 1) % slots_.size();
    VkSemaphoreWaitInfo wait{};
    wait.sType = VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO;
    wait.semaphoreCount = 1;
    wait.pSemaphores = &timeline_;
    // A fresh slot holds 0, which the timeline has from the start, so its wait returns at once.
    // After submissions 1 and 2, the third call gets slot 0 again and waits for value 1.
    wait.pValues = &slot->submission;
    // A frame that is still unfinished at the deadline gives VK_TIMEOUT, and the slot must not be
    // recorded into then.
    return vkWaitSemaphores(device_.handle(), &wait, frameTimeoutNs);
}

VkResult VulkanTestFrameSlots::submit(Slot& slot, VkSemaphore rendered) {
    // Only transfer work is held back until the image is acquired, which matches the source stage
    // of the first barrier in recordClearFrame().
    const VkSemaphoreSubmitInfo wait =
        semaphoreSubmit(slot.acquired, VK_PIPELINE_STAGE_2_ALL_TRANSFER_BIT);
    const std::array signals{
        semaphoreSubmit(rendered, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT),
        semaphoreSubmit(timeline_, VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT, lastSubmission_ + 1)};
    VkCommandBufferSubmitInfo commands{};
    commands.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO;
    commands.commandBuffer = slot.commands;
    VkSubmitInfo2 submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO_2;
    submit.waitSemaphoreInfoCount = 1;
    submit.pWaitSemaphoreInfos = &wait;
    submit.commandBufferInfoCount = 1;
    submit.pCommandBufferInfos = &commands;
    submit.signalSemaphoreInfoCount = static_cast<uint32_t>(signals.size());
    submit.pSignalSemaphoreInfos = signals.data();
    VkResult result = vkQueueSubmit2(device_.queue(), 1, &submit, VK_NULL_HANDLE);
    if (result == VK_SUCCESS) {
        // Counted only on success. Otherwise the slot would wait for a value that no submission
        // signals.
        slot.submission = ++lastSubmission_;
    } else {
        // Nothing will ever wait on the signal the acquire left behind.
        vkDestroySemaphore(device_.handle(), slot.acquired, nullptr);
        slot.acquired = device_.createSemaphore();
    }
    return result;
}

void VulkanTestFrameSlots::create() {
    VkCommandPoolCreateInfo poolInfo{};
    poolInfo.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // Allows a single command buffer to be recorded again, as beginning it then resets it
    // implicitly.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = device_.queueFamily();
    requireVkSuccess(vkCreateCommandPool(device_.handle(), &poolInfo, nullptr, &pool_),
                     "vkCreateCommandPool");
    VkSemaphoreTypeCreateInfo timelineType{};
    // The initial value stays 0, equal to the starting value of lastSubmission_.
    timelineType.sType = VK_STRUCTURE_TYPE_SEMAPHORE_TYPE_CREATE_INFO;
    timelineType.semaphoreType = VK_SEMAPHORE_TYPE_TIMELINE;
    timeline_ = device_.createSemaphore(&timelineType);
    for (Slot& slot : slots_) {
        VkCommandBufferAllocateInfo allocate{};
        allocate.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        allocate.commandPool = pool_;
        allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocate.commandBufferCount = 1;
        requireVkSuccess(vkAllocateCommandBuffers(device_.handle(), &allocate, &slot.commands),
                         "vkAllocateCommandBuffers");
        slot.acquired = device_.createSemaphore();
    }
}

void VulkanTestFrameSlots::destroy() {
    // Vulkan ignores null handles, so this also works after a create() that stopped halfway. The
    // GPU must have finished with the slots by now.
    for (const Slot& slot : slots_)
        vkDestroySemaphore(device_.handle(), slot.acquired, nullptr);
    vkDestroySemaphore(device_.handle(), timeline_, nullptr);
    // Frees the command buffers with it.
    vkDestroyCommandPool(device_.handle(), pool_, nullptr);
}

} // namespace TeskTest
