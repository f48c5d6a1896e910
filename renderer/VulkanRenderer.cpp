#include "renderer/VulkanRenderer.h"

namespace Vorel {

// No particle back end exists.
bool VulkanRenderer::particlesNeedFrame(double) const {
    return false;
}

// The draw queue is always empty, so the boundary is its start.
void VulkanRenderer::mark_post_fx_ui_boundary() {}

} // namespace Vorel
