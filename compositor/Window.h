#pragma once

#include "renderer/PostFxConfig.h"
#include "renderer/VulkanRenderer.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vorel {

// One window's record, owned by the compositor.
class Window {
public:
    virtual ~Window() = default;

    uint32_t id = 0;
    // Logical size last applied by a configure, or requested at creation.
    int32_t width = 0;
    int32_t height = 0;
    int32_t bufferScale = 1;
    float fractionalScale = 1.0f;
    // Null until the window has a renderer.
    std::unique_ptr<VulkanRenderer> renderer;
    // Borrowed: the compositor's shared instance (Wayland) or the raw
    // session's (raw).
    VkInstance instance = VK_NULL_HANDLE;
    // Combined UI state hash of the last prepared frame; only the render hook uses it.
    uint64_t uiStateHash = 0;
    // A frame callback was asked for and has not arrived.
    bool framePending = false;
    // The next render pass draws the window even when its UI hash is unchanged.
    bool redrawWanted = true;
    bool presentable = true;
    bool renderingEnabled = true;
    // A drawn frame waits to be presented.
    bool needsPresent = false;
    // Kind and stage of the last present (or of the renderer's bring-up).
    bool lastResultValid = false;
    int32_t lastResultKind = 0;
    int32_t lastResultStage = 0;
    // The post-processing last sent to the renderer.
    bool postFxEnabled = false;
    std::vector<PostFxPass> postFxPasses;
};

} // namespace Vorel
