/*
 * Turns a window request into layer surface placement. The role picks which options are read, and
 * an exclusive zone given in the request is applied last, so it wins over the role's value.
 */
#include "compositor/LayerSurfaceSettings.h"

namespace Tesk {

namespace {

constexpr const char* barLocations[] = {"top", "bottom", "left", "right"};

LayerSurfaceSettings barSettings(const TeskBarOptions& bar) {
    LayerSurfaceSettings settings;
    // An edge outside 0 to 3 falls back to 0, the top, which also keeps the array index in range.
    const int edge = bar.edge >= 0 && bar.edge <= 3 ? bar.edge : 0;
    settings.location = barLocations[edge];
    const bool vertical = edge >= 2;
    // Thickness goes across the bar and the other side stays 0: edge 2 with thickness 40 gives
    // "left", width 40, height 0.
    settings.width = vertical ? bar.thickness : 0;
    settings.height = vertical ? 0 : bar.thickness;
    settings.exclusiveZone = bar.reserveEnabled ? bar.reservedSize : -1;
    return settings;
}

LayerSurfaceSettings overlaySettings(const TeskOverlayOptions& overlay) {
    LayerSurfaceSettings settings;
    settings.location = "floating";
    settings.width = overlay.width;
    settings.height = overlay.height;
    if (overlay.hasOffset) {
        settings.marginX = overlay.offsetX;
        settings.marginY = overlay.offsetY;
    }
    settings.exclusiveZone = 0;
    // A null anchor keeps the default "top-left"; assigning null to a std::string is undefined.
    if (overlay.anchor != nullptr) {
        settings.anchor = overlay.anchor;
    }
    return settings;
}

} // namespace

LayerSurfaceSettings LayerSurfaceSettings::of(const TeskWindowCreateOptions& options) {
    LayerSurfaceSettings settings;
    if (options.role == TESK_WINDOW_ROLE_BAR) {
        settings = barSettings(options.roleOptions.bar);
    } else if (options.role == TESK_WINDOW_ROLE_OVERLAY) {
        settings = overlaySettings(options.roleOptions.overlay);
    } else {
        settings.location = "background";
        settings.exclusiveZone = 0;
    }
    if (options.hasExclusiveZone) {
        settings.exclusiveZone = options.exclusiveZone;
    }
    return settings;
}

const char* keyboardInteractivityName(int mode) {
    switch (mode) {
    case 1:
        return "exclusive";
    case 2:
        return "on_demand";
    default:
        return "none";
    }
}

} // namespace Tesk
