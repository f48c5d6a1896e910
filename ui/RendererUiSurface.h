#pragma once

#include "renderer/DrawPass.h"
#include "renderer/DrawQueue.h"
#include "scene/RendererDrawTarget.h"
#include "ui/UiDrawSurface.h"

namespace Vorel {

class VulkanRenderer;

// A UI tree drawn on a window's renderer, in a draw pass of its own: what
// an earlier pass queued for a frame that never went out is dropped, and
// the UI's draws start where the scene's end.
class RendererUiSurface : public UiDrawSurface {
public:
    explicit RendererUiSurface(VulkanRenderer& renderer);

    DrawTarget& drawTarget() override { return target_; }
    int bufferScale() const override;
    void setFontRasterScale(float scale) override;
    void pushScissor(const AABB& box, const glm::mat4& matrix) override;
    void popScissor() override;
    bool beginMask(const glm::mat4& mvp, Renderable& renderable, float threshold) override;
    void endMask() override;
    bool canRenderOffscreen() const override;
    bool beginOffscreen(const std::string& key, int width, int height) override;
    vk::TextureHandle endOffscreen() override;
    void releaseOffscreen(const std::string& key) override;

private:
    VulkanRenderer& renderer_;
    DrawPass pass_;
    RendererDrawTarget target_;
    // The pass under way.
    vk::TextureHandle offscreenTarget_;
    int offscreenWidth_ = 0;
    int offscreenHeight_ = 0;
    DrawQueue setAside_;
};

} // namespace Vorel
