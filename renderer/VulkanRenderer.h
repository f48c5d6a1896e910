#pragma once

#include "renderer/TexturePool.h"

#include <memory>

namespace Vorel {

// The GPU renderer of one window. No GPU back end exists yet: the renderer
// keeps what the frame loop writes into it and has nothing to draw.
class VulkanRenderer {
public:
    // True while the window's particles need another frame at that engine time.
    bool particlesNeedFrame(double time) const;
    // Marks where this frame's scene draws end and its UI draws begin.
    void mark_post_fx_ui_boundary();

    // Engine seconds of the frame, pushed to the shaders with every draw.
    float shaderTime = 0.0f;
    // Absent until the renderer has a device.
    std::unique_ptr<vk::TexturePool> texturePool;
};

} // namespace Vorel
