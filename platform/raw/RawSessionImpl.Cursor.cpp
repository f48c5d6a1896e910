/*
 * Shows the software cursor as a presentation overlay on the output whose layout rectangle
 * contains the pointer; a redraw of the live outputs lets them set or clear their overlays.
 */
#include "platform/raw/RawSessionImpl.h"

#include "platform/raw/RawCursorShape.h"
#include "platform/raw/RawInputRules.h"
#include "platform/raw/RawOutput.h"
#include "renderer/VulkanRenderer.h"

#include <algorithm>

namespace Tesk {

void RawSession::Impl::dirtyCursors() {
    for (const auto& output : live()) {
        if (output->callbacks.redraw) {
            output->callbacks.redraw();
        }
    }
}

void RawSession::Impl::drawCursor(const std::shared_ptr<PlatformOutput>& platformOutput,
                                  Vorel::VulkanRenderer& renderer) {
    const auto existing = live();
    // Searching the live outputs also yields the concrete type, so no cast is needed, and an
    // output that is gone simply gets no cursor.
    const auto found = std::find(existing.begin(), existing.end(), platformOutput);
    const Output* output = found == existing.end() ? nullptr : found->get();
    if (output == nullptr || !cursorVisible || !output->ready() ||
        !layoutRectContains(output->metadata_, pointerPosition)) {
        // Null is passed instead of skipping the call, so the renderer learns that this output
        // shows no cursor now.
        renderer.set_presentation_overlay(nullptr, glm::mat4(1.0f));
        return;
    }
    const std::string& name = output->cursorName_;
    const glm::vec2 origin(static_cast<float>(output->metadata_.x),
                           static_cast<float>(output->metadata_.y));
    renderer.set_presentation_overlay(
        cursors.model(name),
        RawCursorShape::placement(name, glm::vec2(pointerPosition.x, pointerPosition.y), origin));
}

} // namespace Tesk
