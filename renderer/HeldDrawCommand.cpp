/*
 * Merges consecutive draws of one mesh into a single instanced command, which the caller takes out
 * when a draw does not fit.
 */
#include "renderer/HeldDrawCommand.h"

#include <cstdint>

namespace Vorel {

bool HeldDrawCommand::extend(const VkDrawIndexedIndirectCommand& draw) {
    // The sum is 64-bit so it cannot wrap: a command holding records 4 to 6 accepts only record 7.
    if (!held_ || draw.instanceCount != 1 || draw.indexCount != held_->indexCount ||
        draw.firstIndex != held_->firstIndex || draw.vertexOffset != held_->vertexOffset ||
        draw.firstInstance != std::uint64_t{held_->firstInstance} + held_->instanceCount)
        return false;
    ++held_->instanceCount;
    return true;
}

std::optional<VkDrawIndexedIndirectCommand> HeldDrawCommand::release() {
    const std::optional<VkDrawIndexedIndirectCommand> released = held_;
    held_.reset();
    return released;
}

} // namespace Vorel
