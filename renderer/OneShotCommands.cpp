/*
 * Runs the life of a one-shot command buffer: begin on construction, record, end, submit, release.
 * Every path finishes in one release step, which either frees the command buffer and its kept
 * objects at once or hands them to the frame backend under a submission serial. A serial of 0
 * means nothing is pending on the GPU.
 */
#include "renderer/OneShotCommands.h"

#include "renderer/DeviceMemory.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanFrameBackend.h"

namespace vk {


const OneShotCommands::Messages OneShotCommands::uploadMessages{
    "Failed to allocate upload command buffer", "Failed to begin upload command buffer",
    "Failed to end upload command buffer", "Failed to submit upload commands",
    "Upload did not complete"};

OneShotCommands::OneShotCommands(Vorel::VulkanFrameBackend& frames, VkDevice device,
                                 VkQueue queue, const Messages& messages)
    : frames_(frames)
    , device_(device)
    , queue_(queue)
    , messages_(messages) {
    if (frames_.allocateTransientCommandBuffer(commands_) != VK_SUCCESS) {
        commands_ = VK_NULL_HANDLE;
        throw std::runtime_error(messages_.allocate);
    }
    auto begin = Vorel::vkStructure<VkCommandBufferBeginInfo>(
        VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    if (vkBeginCommandBuffer(commands_, &begin) != VK_SUCCESS) {
        // A throwing constructor never reaches the destructor, so the command buffer is given back
        // here.
        finish(0);
        throw std::runtime_error(messages_.begin);
    }
}

OneShotCommands::~OneShotCommands() {
    // Does nothing after a hand-over under a serial. Otherwise the commands were never submitted,
    // were refused, or were waited for successfully, so an immediate release is right.
    finish(0);
}

void OneShotCommands::keep(std::function<void()> release) {
    kept_.push_back(std::move(release));
}

VkBuffer OneShotCommands::stage(VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                                const std::function<void(std::uint8_t* mapped)>& fill) {
    VkBuffer staging = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    if (const char* failure = Vorel::DeviceMemory::createBuffer(
            device_, physicalDevice, bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
            Vorel::DeviceMemory::stagingFailures, staging, memory))
        throw std::runtime_error(failure);
    // Registered before mapping, so the buffer and its memory are still released if the mapping
    // below fails.
    keep([owner = device_, staging, memory]() mutable {
        Vorel::DeviceMemory::destroyBuffer(owner, staging, memory);
    });
    void* mapped = nullptr;
    if (vkMapMemory(device_, memory, 0, bytes, 0, &mapped) != VK_SUCCESS)
        throw std::runtime_error("Failed to map staging memory");
    fill(static_cast<std::uint8_t*>(mapped));
    vkUnmapMemory(device_, memory);
    return staging;
}

void OneShotCommands::end() {
    // Lets a caller end the recording first and still use either submit method, without ending the
    // buffer twice.
    if (ended_)
        return;
    if (vkEndCommandBuffer(commands_) != VK_SUCCESS)
        throw UploadFailure(messages_.end, 0);
    ended_ = true;
}

void OneShotCommands::submitted(std::uint64_t serial) {
    finish(serial);
}

void OneShotCommands::submitAndWait() {
    const std::uint64_t serial = submitEnded();
    if (frames_.wait(device_, serial, frames_.oneShotTimeoutNs) != VK_SUCCESS) {
        // After a failed wait the GPU may still be using the commands, so they are retired under
        // their serial; the destructor then finds nothing left to free.
        finish(serial);
        throw UploadFailure(messages_.wait, serial);
    }
}

std::uint64_t OneShotCommands::submitWithoutWaiting() {
    const std::uint64_t serial = submitEnded();
    finish(serial);
    return serial;
}

std::uint64_t OneShotCommands::submitEnded() {
    end();
    auto submit = Vorel::vkStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands_;
    VkResult result = VK_SUCCESS;
    const std::uint64_t serial = frames_.submit(queue_, submit, VK_NULL_HANDLE, result);
    if (result != VK_SUCCESS)
        throw UploadFailure(messages_.submit, 0);
    return serial;
}

void OneShotCommands::finish(std::uint64_t pendingSerial) {
    // The null handle marks the release as already done or handed over, which makes repeated calls
    // harmless.
    if (!commands_)
        return;
    // Takes the handle and kept objects by value, because a retired release can run after this
    // object is gone. It holds the backend by pointer, and frees the command buffer before the
    // objects its commands refer to.
    auto release = [frames = &frames_, commands = commands_, kept = std::move(kept_)] {
        frames->freeTransientCommandBuffer(commands);
        for (const auto& object : kept)
            object();
    };
    commands_ = VK_NULL_HANDLE;
    kept_.clear();
    if (pendingSerial)
        frames_.retire(pendingSerial, std::move(release));
    else
        release();
}

} // namespace vk
