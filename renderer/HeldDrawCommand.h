#pragma once

#include <vulkan/vulkan_core.h>

#include <optional>

namespace Vorel {

// The last indexed draw of a run, held back so that the draws after it of
// the same mesh, whose per-draw records follow its own, join it as further
// instances: instance i reads the record at firstInstance + i, and a draw's
// instances are drawn in their order, so a run of one mesh costs the device
// one draw and draws exactly what its single draws would.
class HeldDrawCommand {
public:
    // Joins a one-instance draw to the held command when it continues it;
    // false (and nothing changed) when it does not.
    bool extend(const VkDrawIndexedIndirectCommand& draw);
    void hold(const VkDrawIndexedIndirectCommand& draw) { held_ = draw; }
    // The held command; nothing is held afterwards.
    std::optional<VkDrawIndexedIndirectCommand> release();

private:
    std::optional<VkDrawIndexedIndirectCommand> held_;
};

} // namespace Vorel
