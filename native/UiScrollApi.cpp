/*
 * Configures, stops, positions and reads the scrolling of UI elements. The changing functions
 * cancel the element's input first, which can run handlers that destroy the element, so it is
 * looked up again by its id before further use. New settings and offsets are laid out before the
 * call returns.
 */
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"

#include <cmath>

using namespace Vorel;

namespace {

bool positiveNumber(double value) {
    return std::isfinite(value) && value > 0.0;
}

bool validScroll(const TeskUiScrollOptions& settings) {
    const char axis = settings.axis;
    return (axis == 'x' || axis == 'y' || axis == 'a') && positiveNumber(settings.wheelStep) &&
           positiveNumber(settings.friction) && positiveNumber(settings.minVelocity) &&
           positiveNumber(settings.stopDelayMs);
}

// Ends the element's scrolling with the reason and gives the element again,
// or null when a handler run by the cancellation destroyed it.
UiElement* afterCancelling(UserInterface& ui, int32_t element, const char* reason) {
    // A pointer or reference to the element from before this call must not be used after it.
    ui.cancelInput(reason, element, nullptr);
    return ui.findElement(element);
}

} // namespace

int tesk_ui_set_scroll(uint32_t window, int32_t element, TeskUiScrollOptions settings) {
    // Checked before anything is cancelled, so refused settings leave a running scroll alone. Even
    // a call that disables scrolling must carry a valid axis and positive numbers.
    if (!validScroll(settings)) {
        return 0;
    }
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement&) {
        UiElement* target = afterCancelling(ui, element, "scroll-config-changed");
        if (!target) {
            return 0;
        }
        target->scrollEnabled = settings.enabled != 0;
        target->scrollAxis = settings.axis;
        target->wheelStep = settings.wheelStep;
        target->friction = settings.friction;
        target->minVelocity = settings.minVelocity;
        target->stopDelay = settings.stopDelayMs;
        // Turning scrolling on also makes the element a hit target. Turning it off puts the
        // content back at offset 0 and does not touch hitTarget.
        if (target->scrollEnabled) {
            target->hitTarget = true;
        } else {
            target->scrollOffset = Point();
        }
        ui.markLayoutDirty(*target);
        ui.performLayout();
        return 1;
    });
}

int tesk_ui_stop_scroll(uint32_t window, int32_t element) {
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement&) {
        // Nothing uses the element after the cancellation, so it need not be looked up again.
        ui.cancelInput("scroll-stopped", element, nullptr);
        return 1;
    });
}

// The layout keeps the offset within the scroll limits.
int tesk_ui_scroll_to(uint32_t window, int32_t element, TeskUiPoint offset) {
    // toPoint would turn a NaN into (0, 0) and scroll to the start, so such an offset is refused
    // here.
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) {
        return 0;
    }
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        // Tested before cancelling, so a refused call interrupts nothing.
        if (!target.scrollEnabled) {
            return 0;
        }
        UiElement* scrolled = afterCancelling(ui, element, "scroll-to");
        if (!scrolled) {
            return 0;
        }
        scrolled->scrollOffset = UiRecords::toPoint(offset);
        ui.markLayoutDirty(*scrolled);
        ui.performLayout();
        return 1;
    });
}

int tesk_ui_get_scroll_offset(uint32_t window, int32_t element, VorelInputPoint* out) {
    if (!out) {
        return 0;
    }
    return UiFrame::onUi(__func__, window, 0, [&](UserInterface& ui) {
        // A pending layout may still limit the offset, so it runs before the offset is read.
        if (ui.anyLayoutDirty()) {
            ui.performLayout();
        }
        const UiElement* target = ui.findElement(element);
        if (!target) {
            return 0;
        }
        *out = VorelInputPoint{target->scrollOffset.x, target->scrollOffset.y};
        return 1;
    });
}
