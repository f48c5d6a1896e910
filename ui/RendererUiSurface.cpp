/*
 * Passes the UI's drawing calls on to one draw pass of the renderer, and runs offscreen passes by
 * swapping the renderer's queued draws out and back. There is one set of members for the offscreen
 * pass under way, so passes cannot nest: each successful beginOffscreen needs its endOffscreen
 * before the next begins.
 */
#include "ui/RendererUiSurface.h"

#include "app/Debug.h"
#include "renderer/Texture.h"
#include "renderer/VulkanRenderer.h"
#include "scene/Renderable.h"

#include <algorithm>
#include <exception>
#include <ostream>
#include <utility>

namespace Vorel {

// Members are initialised in the order they are declared, so pass_ has to stay declared before
// target_, which is built from it.
RendererUiSurface::RendererUiSurface(VulkanRenderer& renderer)
    : renderer_(renderer)
    , pass_(renderer.begin_draw_pass())
    , target_(pass_) {
    renderer_.mark_post_fx_ui_boundary();
}

int RendererUiSurface::bufferScale() const {
    return renderer_.buffer_scale;
}

void RendererUiSurface::setFontRasterScale(float scale) {
    renderer_.set_font_raster_scale(scale);
}

void RendererUiSurface::pushScissor(const AABB& box, const glm::mat4& matrix) {
    pass_.push_scissor(box, matrix);
}

void RendererUiSurface::popScissor() {
    pass_.pop_scissor();
}

bool RendererUiSurface::beginMask(const glm::mat4& mvp, Renderable& renderable, float threshold) {
    return pass_.begin_alpha_mask_scope(mvp, renderable.acquireModel(),
                                        renderable.getTextureHandle(), threshold,
                                        renderable.getDrawTint());
}

void RendererUiSurface::endMask() {
    pass_.end_alpha_mask_scope();
}

bool RendererUiSurface::canRenderOffscreen() const {
    return renderer_.texturePool != nullptr;
}

bool RendererUiSurface::beginOffscreen(const std::string& key, int width, int height) {
    if (!renderer_.texturePool) {
        return false;
    }
    try {
        // Both a refusal and an exception leave before any draw state is taken, so the caller may
        // go on queueing as before.
        if (!renderer_.texturePool->create_render_target(key, width, height, false,
                                                         renderer_.get_color_format())) {
            return false;
        }
    } catch (const std::exception& error) {
        Debug::stream(Debug::Channel::Ui)
            << "[ui] offscreen target " << key << ": " << error.what() << std::endl;
        return false;
    }
    offscreenTarget_ = renderer_.texturePool->handle(key);
    offscreenWidth_ = width;
    offscreenHeight_ = height;
    setAside_ = renderer_.take_draw_state();
    // The transform is read before the override is switched on, which then holds it fixed until
    // endOffscreen.
    renderer_.logical_to_ndc_override_matrix = renderer_.getLogicalToNDCTransform();
    renderer_.logical_to_ndc_override = true;
    return true;
}

vk::TextureHandle RendererUiSurface::endOffscreen() {
    vk::TextureHandle target = std::exchange(offscreenTarget_, {});
    vk::Texture* texture = target.get();
    // Drawing needs the override matrix and the offscreen queue, so it comes before both are
    // undone. The two steps after it run even when there was no texture or drawing failed.
    const bool drawn =
        texture != nullptr && renderer_.render_element_to_texture(
                                  *texture, offscreenWidth_, offscreenHeight_, glm::vec4(0.0f),
                                  renderer_.logical_to_ndc_override_matrix);
    renderer_.logical_to_ndc_override = false;
    renderer_.restore_draw_state(std::exchange(setAside_, DrawQueue()));
    return drawn ? target : vk::TextureHandle();
}

void RendererUiSurface::releaseOffscreen(const std::string& key) {
    if (renderer_.texturePool) {
        renderer_.texturePool->unload(key);
    }
}

} // namespace Vorel
