#pragma once

#include "renderer/PostFxConfig.h"

#include <vulkan/vulkan_core.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vorel {
namespace renderer_detail {

// The passes one frame runs, in pass-list order: those that process the
// scene before the UI is drawn over it, and those that process the whole
// frame after.
struct PostFxPassGroups {
    std::vector<std::size_t> sceneOnly;
    std::vector<std::size_t> ui;
};

} // namespace renderer_detail

// How one frame goes through post-processing: which passes run, which
// queued draws the scene pass draws and where the world particles go.
struct PostFxFramePlan {
    // What the frame is planned from.
    struct Frame {
        const std::vector<PostFxPass>* passes = nullptr;
        // Whether each pass has a pipeline; passes beyond it have none.
        const std::vector<bool>* ready = nullptr;
        // The master switch: off, no pass runs (a scaled target still
        // takes this path).
        bool enabled = false;
        // The first UI draw; -1 when unset.
        std::int64_t uiBoundary = -1;
        std::size_t drawCount = 0;
        VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    };

    static PostFxFramePlan make(const Frame& frame);

    renderer_detail::PostFxPassGroups groups;
    // The scene pass draws [0, sceneEnd). A split frame draws the UI,
    // [sceneEnd, drawCount), after the scene-only passes: only then do they
    // leave the UI untouched.
    std::size_t sceneEnd = 0;
    bool uiPass = false;
    // The scene pass draws the world particles before this draw, or after
    // its last draw when this is sceneEnd: where the direct path would.
    std::size_t worldParticlesAt = 0;
};

// The render target holding the result after `passes` effect passes that
// began by reading target `source`: each pass writes the other one.
inline std::size_t postFxResultTarget(std::size_t source, std::size_t passes) {
    return source ^ (passes & 1);
}

} // namespace Vorel
