/*
 * Answers size and position queries about an element. The first two functions measure the
 * renderable in its local space after preparing it, while the third returns the bounds stored in
 * the element.
 */
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"

using namespace Vorel;

namespace {

// The renderable's local bounds with its geometry brought up to date.
AABB preparedBounds(const UiElement& element) {
    // Preparing comes first, since bounds read before it could describe the geometry from before
    // the latest change.
    element.renderable->prepare();
    return element.renderable->getLocalBoundsAABB();
}

} // namespace

int tesk_ui_get_renderable_bounds(uint32_t window, int32_t element, TeskUiAabb* out) {
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, TeskUiAabb* into) {
        *into = UiRecords::toRecord(preparedBounds(target));
    });
}

int tesk_ui_get_renderable_size(uint32_t window, int32_t element, TeskUiPoint* out) {
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, TeskUiPoint* into) {
        *into = UiRecords::toRecord(preparedBounds(target).size);
    });
}

int tesk_ui_get_element_frame(uint32_t window, int32_t element, TeskUiAabb* out) {
    // Nothing is prepared or laid out here, so a layout change still pending does not show.
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, TeskUiAabb* into) {
        *into = UiRecords::toRecord(target.bounds);
    });
}
