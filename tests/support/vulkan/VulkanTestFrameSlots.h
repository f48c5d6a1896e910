#pragma once

#include <vulkan/vulkan.h>

#include <array>
#include <cstdint>

namespace TeskTest {

class VulkanTestDevice;

// The frames a test window keeps in flight. Each slot has a command buffer
// and the semaphore its acquire signals; every submission signals the next
// value of one timeline semaphore, and a slot is handed out again once the
// value of its last submission has been reached.
class VulkanTestFrameSlots {
public:
    struct Slot {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        VkSemaphore acquired = VK_NULL_HANDLE;
        uint64_t submission = 0;
    };

    explicit VulkanTestFrameSlots(const VulkanTestDevice& device);
    ~VulkanTestFrameSlots();
    VulkanTestFrameSlots(const VulkanTestFrameSlots&) = delete;
    VulkanTestFrameSlots& operator=(const VulkanTestFrameSlots&) = delete;

    // The next slot, once the GPU has finished the frame it last carried.
    VkResult next(Slot*& slot);
    // Submits the slot's commands once its acquire semaphore is signalled;
    // they signal the rendered semaphore and the next timeline value.
    VkResult submit(Slot& slot, VkSemaphore rendered);

private:
    void create();
    void destroy();

    const VulkanTestDevice& device_;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkSemaphore timeline_ = VK_NULL_HANDLE;
    uint64_t lastSubmission_ = 0;
    std::array<Slot, 2> slots_{};
    size_t nextSlot_ = 0;
};

} // namespace TeskTest
