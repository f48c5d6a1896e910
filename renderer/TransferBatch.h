#pragma once

#include "renderer/OneShotCommands.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace Vorel {
class VulkanFrameBackend;
}

namespace vk {

// The texture uploads made while a frame is recorded (a glyph page its text
// needs, say): recorded into one command buffer that goes to the GPU in the
// frame's own submission, ahead of the frame's commands, instead of each
// being submitted and waited for alone. While it is open the frame backend
// names it, and texture uploads record into it. What the uploads use goes
// once the frame's submission has completed; a batch whose frame was never
// submitted is submitted alone and waited for when it goes, so that nothing
// uploaded is lost. Process thread only.
class TransferBatch {
public:
    // Opens the batch on the frame backend.
    TransferBatch(Vorel::VulkanFrameBackend& frames, VkDevice device, VkQueue queue);
    ~TransferBatch();
    TransferBatch(const TransferBatch&) = delete;
    TransferBatch& operator=(const TransferBatch&) = delete;

    // The commands to record into, begun at the first call; throws
    // std::runtime_error.
    OneShotCommands& commands();
    // Runs `release` once the GPU is done with what was recorded (at once
    // when nothing was).
    void keep(std::function<void()> release);
    // Closes the batch: the command buffer for the frame's submission, null
    // when nothing was recorded. Throws UploadFailure when the recording
    // cannot be ended; what was kept then goes at once.
    VkCommandBuffer close();
    // The frame's submission, which carried the closed commands, got `serial`.
    void submitted(std::uint64_t serial);

private:
    void detach();
    void submitAlone();

    Vorel::VulkanFrameBackend& frames_;
    VkDevice device_;
    VkQueue queue_;
    // Until they are submitted.
    std::optional<OneShotCommands> commands_;
};

} // namespace vk
