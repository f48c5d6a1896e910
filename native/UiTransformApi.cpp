/*
 * These setters control where an element is placed, whether it is enabled, and how its content is
 * aligned, clipped and hit. Position, origin, scale and rotation are written to the renderable,
 * the rest to the element's own fields, with flags and codes normalised on the way. Changes that
 * the layout depends on go through changeLayout and the others through change. Enabling is the
 * exception: it may run input handlers, so it looks the element up again and marks the layout
 * itself.
 */
#include "native/EnumerationCode.h"
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"
#include "scene/Sprite.h"

#include <algorithm>
#include <cmath>

using namespace Vorel;

namespace {

// Both ends belong to the range, and NaN fails the comparisons, so it counts as outside.
bool withinUnit(float value) {
    return value >= 0.0f && value <= 1.0f;
}

} // namespace

int tesk_ui_set_position(uint32_t window, int32_t element, TeskUiPoint position) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.renderable->setPosition(UiRecords::toPoint(position));
    });
}

// An origin inside the unit square follows the renderable's size.
int tesk_ui_set_origin(uint32_t window, int32_t element, TeskUiPoint origin) {
    return UiFrame::change(__func__, window, element, [&](UiElement& target) {
        // A sprite can take its origin from its frame; that is switched off so that the origin
        // given here stays in force.
        if (auto* sprite = dynamic_cast<Sprite*>(target.renderable.get())) {
            sprite->setOriginFollowsFrame(false);
        }
        target.renderable->setOrigin(UiRecords::toPoint(origin));
        // Both axes must qualify: (0.5, 0.5) on content of 200 by 100 means (100, 50), but (0.5,
        // 20) is taken as plain coordinates on both axes. (1, 1) is relative too, so it means the
        // far corner, not one unit.
        target.originNormalized = withinUnit(origin.x) && withinUnit(origin.y);
        // The stored relative origin is left stale otherwise, so read it only while
        // originNormalized is true.
        if (target.originNormalized) {
            target.normalizedOrigin = UiRecords::toPoint(origin);
        }
    });
}

int tesk_ui_set_scale(uint32_t window, int32_t element, TeskUiPoint scale) {
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.renderable->setScale(UiRecords::toPoint(scale)); });
}

int tesk_ui_set_rotation(uint32_t window, int32_t element, float degrees) {
    return UiFrame::change(__func__, window, element, [&](UiElement& target) {
        target.renderable->setRotation(Angle::fromDegrees(degrees, 0));
    });
}

// Disabling ends the element's input first; a handler run by that may
// destroy the element.
int tesk_ui_set_enabled(uint32_t window, int32_t element, int enabled) {
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        const bool flag = enabled != 0;
        // Repeating the current state succeeds without cancelling input or causing a new layout.
        if (target.enabled == flag) {
            return 1;
        }
        if (!flag) {
            ui.cancelInput("owner-disabled", element, nullptr);
        }
        // The reference target may dangle after the cancellation, so the code from here on uses
        // only this fresh lookup.
        UiElement* current = ui.findElement(element);
        if (!current) {
            return 0;
        }
        current->enabled = flag;
        ui.markLayoutDirty(*current);
        return 1;
    });
}

int tesk_ui_set_inherit_animation(uint32_t window, int32_t element, int flag) {
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.inheritAnimation = flag != 0; });
}

int tesk_ui_set_opacity_mode(uint32_t window, int32_t element, int mode) {
    // Exactly 1 selects composite; any other value, such as 2, gives propagate.
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.opacityMode = mode == 1 ? 1 : 0; });
}

int tesk_ui_set_content_fill(uint32_t window, int32_t element, int flag) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.contentFill = flag != 0; });
}

int tesk_ui_set_content_align_x(uint32_t window, int32_t element, int align) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        // Codes 0 to 2 are kept, and others, such as 3, become the default.
        target.contentAlignX = enumerationCode(align, 2);
    });
}

int tesk_ui_set_content_align_y(uint32_t window, int32_t element, int align) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.contentAlignY = enumerationCode(align, 2);
    });
}

int tesk_ui_set_content_positioning(uint32_t window, int32_t element, int mode) {
    // Any non-zero mode counts as contained, so 2 gives 1 here although it gives 0 for the opacity
    // mode.
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.contentPositioning = mode != 0 ? 1 : 0; });
}

int tesk_ui_set_clip_to_bounds(uint32_t window, int32_t element, int flag) {
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.clipToBounds = flag != 0; });
}

int tesk_ui_set_clip_to_mask(uint32_t window, int32_t element, int flag) {
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.clipToMask = flag != 0; });
}

int tesk_ui_set_clip_mask_alpha_threshold(uint32_t window, int32_t element, float threshold) {
    return UiFrame::change(__func__, window, element, [&](UiElement& target) {
        // NaN is tested first because std::clamp would hand it back unchanged. Otherwise 1.5
        // becomes 1 and -0.2 becomes 0.
        target.clipMaskAlphaThreshold = std::isnan(threshold) ? 0.0f : std::clamp(threshold, 0.0f, 1.0f);
    });
}

int tesk_ui_set_hit_target(uint32_t window, int32_t element, int flag) {
    // Enabling scrolling or installing an input callback also makes the element a hit target, so a
    // 0 set before either of them does not last.
    return UiFrame::change(__func__, window, element,
                           [&](UiElement& target) { target.hitTarget = flag != 0; });
}
