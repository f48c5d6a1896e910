/*
 * Copies a C text-input record field by field into the backend's state, then lets a UI element's
 * scaled bounds replace the cursor rectangle if the record asks for that.
 */
#include "compositor/TextInputRequest.h"

#include "ui/UserInterface.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Tesk {

namespace {

// Truncates to int32; what lies outside its range, NaN included, is clamped
// (NaN to 0) instead of converting without a defined result.
int32_t clampedInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // A double holds both limits exactly, so the cast stays in range: 3e9 becomes 2147483647.
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
}

void applyElementRectangle(TextInputState& state, const Vorel::UserInterface& ui,
                           int32_t elementId) {
    const Vorel::UserInterface::Element* element = ui.findElement(elementId);
    if (element == nullptr) {
        return;
    }
    const double scale = ui.uiScale;
    const AABB& bounds = element->bounds;
    state.hasCursorRectangle = true;
    // Position and size are rounded separately. At scale 1.5, an element from x 3 to 10 gives left
    // 4 (from 4.5) and width 11 (from 10.5).
    state.cursorRectangle = {
        clampedInt(std::floor(bounds.min.x * scale)),
        clampedInt(std::floor(bounds.min.y * scale)),
        clampedInt(std::ceil((double(bounds.max.x) - bounds.min.x) * scale)),
        clampedInt(std::ceil((double(bounds.max.y) - bounds.min.y) * scale)),
    };
}

} // namespace

TextInputState TextInputRequest::state(const TeskTextInputState& record,
                                       const Vorel::UserInterface* ui) {
    TextInputState state;
    state.enabled = record.enabled;
    state.inputId = record.inputId;
    state.contentHint = record.contentHint;
    state.contentPurpose = record.contentPurpose;
    // Null and empty text differ: null clears the flag, while "" sets it with an empty string.
    state.hasSurroundingText = record.surroundingText != nullptr;
    if (state.hasSurroundingText) {
        state.surroundingText = record.surroundingText;
    }
    state.cursor = record.cursor;
    state.anchor = record.anchor;
    state.hasCursorRectangle = record.hasCursorRectangle;
    const TeskTextInputRectangle& rectangle = record.cursorRectangle;
    state.cursorRectangle = {rectangle.x, rectangle.y, rectangle.width, rectangle.height};
    state.changeCause = static_cast<uint32_t>(record.changeCause);
    // Runs after the copy above because it overwrites that rectangle; an unknown element changes
    // nothing.
    if (record.useCursorElement && ui != nullptr) {
        applyElementRectangle(state, *ui, record.cursorElement);
    }
    return state;
}

} // namespace Tesk
