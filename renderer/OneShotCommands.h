#pragma once

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Vorel {
class VulkanFrameBackend;
}

namespace vk {

// A one-shot command buffer whose submission failed or timed out. `serial` is
// the submission's serial, or 0 when the queue refused it (nothing pending).
struct UploadFailure : std::runtime_error {
    UploadFailure(const std::string& message, std::uint64_t failedSerial)
        : std::runtime_error(message)
        , serial(failedSerial) {}
    std::uint64_t serial;
};

// One transient command buffer of the frame backend, recorded by the caller,
// then submitted and waited for. Objects the commands use are kept with it:
// released once the submission completed, or retired under its serial when
// the wait fails, so that nothing the GPU may still read is destroyed early.
class OneShotCommands {
public:
    // The text each failing step throws.
    struct Messages {
        const char* allocate;
        const char* begin;
        const char* end;
        const char* submit;
        const char* wait;
    };
    // Those of texture uploads and other transfers.
    static const Messages uploadMessages;

    // Allocates and begins the command buffer; throws std::runtime_error.
    OneShotCommands(Vorel::VulkanFrameBackend& frames, VkDevice device, VkQueue queue,
                    const Messages& messages = uploadMessages);
    ~OneShotCommands();
    OneShotCommands(const OneShotCommands&) = delete;
    OneShotCommands& operator=(const OneShotCommands&) = delete;

    VkCommandBuffer buffer() const { return commands_; }
    // Runs once the GPU is done with the commands (or they never ran).
    void keep(std::function<void()> release);
    // A host-visible transfer source of `bytes`, filled by `fill` through
    // its mapping and kept until the commands are done; throws
    // std::runtime_error.
    VkBuffer stage(VkPhysicalDevice physicalDevice, VkDeviceSize bytes,
                   const std::function<void(std::uint8_t* mapped)>& fill);
    // Ends the recording, for a submission the caller makes; throws
    // UploadFailure.
    void end();
    // The caller's submission, which carried the ended commands, got
    // `serial`: what they use goes once it has completed.
    void submitted(std::uint64_t serial);
    // Ends (unless ended), submits and waits up to the frame backend's
    // one-shot time-out; throws UploadFailure.
    void submitAndWait();
    // Ends (unless ended) and submits; what the commands use goes once the
    // submission completed. The submission's serial; throws UploadFailure.
    std::uint64_t submitWithoutWaiting();

private:
    std::uint64_t submitEnded();
    void finish(std::uint64_t pendingSerial);

    Vorel::VulkanFrameBackend& frames_;
    VkDevice device_;
    VkQueue queue_;
    const Messages& messages_;
    VkCommandBuffer commands_ = VK_NULL_HANDLE;
    bool ended_ = false;
    std::vector<std::function<void()>> kept_;
};

} // namespace vk
