/*
 * Gathers a frame's uploads in one OneShotCommands, created on demand. The order is commands and
 * keep, then close, then submitted. The optional stays filled until submitted empties it, which is
 * how the destructor knows that work is left to submit alone.
 */
#include "renderer/TransferBatch.h"

#include "app/Logger.h"
#include "renderer/VulkanFrameBackend.h"

namespace vk {

TransferBatch::TransferBatch(Vorel::VulkanFrameBackend& frames, VkDevice device, VkQueue queue)
    : frames_(frames)
    , device_(device)
    , queue_(queue) {
    frames_.transferBatch = this;
}

TransferBatch::~TransferBatch() {
    detach();
    if (commands_)
        submitAlone();
}

OneShotCommands& TransferBatch::commands() {
    if (!commands_)
        commands_.emplace(frames_, device_, queue_);
    return *commands_;
}

void TransferBatch::keep(std::function<void()> release) {
    if (commands_)
        commands_->keep(std::move(release));
    else
        release();
}

VkCommandBuffer TransferBatch::close() {
    detach();
    if (!commands_)
        return VK_NULL_HANDLE;
    try {
        commands_->end();
    } catch (const UploadFailure&) {
        // Dropped at once, so the destructor does not try to submit a recording that failed to
        // end.
        commands_.reset();
        throw;
    }
    return commands_->buffer();
}

void TransferBatch::submitted(std::uint64_t serial) {
    if (commands_)
        commands_->submitted(serial);
    commands_.reset();
}

void TransferBatch::detach() {
    // Another batch may hold the slot by now, so only this one's own entry is cleared; a second
    // call changes nothing.
    if (frames_.transferBatch == this)
        frames_.transferBatch = nullptr;
}

void TransferBatch::submitAlone() {
    try {
        commands_->submitAndWait();
    } catch (const UploadFailure& failure) {
        // Runs from the destructor, so the failure is logged instead of thrown on.
        Logger::error(std::string("Texture uploads of an unsubmitted frame: ") +
                             failure.what());
    }
}

} // namespace vk
