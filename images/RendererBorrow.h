#pragma once

#include "renderer/DrawQueue.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <optional>

namespace Vorel {

class VulkanRenderer;

// A window's renderer lent to a call that queues and renders draws of its
// own between frames. What the frame loop relies on is set aside on
// construction and put back on destruction, however the call ends: the draw
// queue with its clip and mask stacks, the logical-to-NDC override and where
// the UI's draws begin. The queue starts empty and the override off.
class RendererBorrow {
public:
    explicit RendererBorrow(VulkanRenderer& renderer);
    ~RendererBorrow();
    RendererBorrow(const RendererBorrow&) = delete;
    RendererBorrow& operator=(const RendererBorrow&) = delete;

private:
    VulkanRenderer& renderer_;
    DrawQueue queue_;
    bool override_;
    glm::mat4 overrideMatrix_;
    // Empty without a post-processing backend.
    std::optional<std::int64_t> uiBoundary_;
};

} // namespace Vorel
