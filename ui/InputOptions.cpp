/*
 * Tests buttons against an option set's mask and layers an element's override on a base set.
 */
#include "ui/InputOptions.h"

#include <algorithm>

namespace Vorel {

bool InputOptions::acceptsButton(int32_t button) const {
    if (blockInput) {
        return true;
    }
    // Button 7 is tested as bit 5, and a negative button as bit 0; the clamp also keeps the shift
    // in range.
    const int32_t bit = std::clamp(button, 0, 5);
    return (buttons >> bit) & 1u;
}

InputOptions effectiveInputOptions(const InputOptions& base, const std::optional<InputOptions>& override) {
    InputOptions result = base;
    if (!override) {
        return result;
    }
    const uint32_t set = override->fields;
    // With fields = 5, only buttons (1) and touchTolerance (4) are taken; the rest stay as in the
    // base. A field added to InputOptions needs its own bit and a take line below.
    const auto take = [set](InputOptions::Field field, auto& target, const auto& value) {
        if (set & field) {
            target = value;
        }
    };
    take(InputOptions::Buttons, result.buttons, override->buttons);
    take(InputOptions::MouseTolerance, result.mouseTolerance, override->mouseTolerance);
    take(InputOptions::TouchTolerance, result.touchTolerance, override->touchTolerance);
    take(InputOptions::LongPressMs, result.longPressMs, override->longPressMs);
    take(InputOptions::DoubleActivateMs, result.doubleActivateMs, override->doubleActivateMs);
    take(InputOptions::DragAxis, result.dragAxis, override->dragAxis);
    take(InputOptions::BlockInput, result.blockInput, override->blockInput);
    return result;
}

} // namespace Vorel
