#pragma once

#include "compositor/tesk_compositor.h"

#include <string>

namespace Tesk {

// Where and how large a layer surface of a window request is placed.
struct LayerSurfaceSettings {
    std::string location;
    std::string anchor = "top-left";
    int marginX = 0;
    int marginY = 0;
    int width = 0;
    int height = 0;
    int exclusiveZone = -1;

    // For the bar, overlay and background roles; a given exclusive zone
    // replaces the role's own.
    static LayerSurfaceSettings of(const TeskWindowCreateOptions& options);
};

// "exclusive" for 1, "on_demand" for 2, else "none".
const char* keyboardInteractivityName(int mode);

} // namespace Tesk
