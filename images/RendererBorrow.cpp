/*
 * Moves the renderer's frame state into members on construction and writes it back from them on
 * destruction, so draws made in between cannot end up in the frame's own queue.
 */
#include "images/RendererBorrow.h"

#include "renderer/PostFxBackend.h"
#include "renderer/VulkanRenderer.h"

#include <utility>

namespace Vorel {

RendererBorrow::RendererBorrow(VulkanRenderer& renderer)
    : renderer_(renderer)
    , queue_(renderer.take_draw_state())
    , override_(std::exchange(renderer.logical_to_ndc_override, false))
    , overrideMatrix_(renderer.logical_to_ndc_override_matrix) {
    if (renderer.post_fx_backend)
        uiBoundary_ = renderer.post_fx_backend->uiBoundary();
}

RendererBorrow::~RendererBorrow() {
    renderer_.restore_draw_state(std::move(queue_));
    renderer_.logical_to_ndc_override = override_;
    renderer_.logical_to_ndc_override_matrix = overrideMatrix_;
    // A backend that appeared only during the borrow has no saved boundary to go back to.
    if (renderer_.post_fx_backend && uiBoundary_)
        renderer_.post_fx_backend->setUiBoundary(*uiBoundary_);
}

} // namespace Vorel
