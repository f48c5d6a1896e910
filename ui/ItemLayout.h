#pragma once

#include "app/AABB.h"
#include "app/Point.h"
#include "ui/Edges.h"

#include <cstdint>

namespace Vorel {

// How an element is laid out inside its parent. A size component not above
// 0 is unset.
struct ItemLayout {
    Point size;
    // Stretch to the parent's inner size in the "none" layout.
    bool autoWidth = false;
    bool autoHeight = false;
    Point minSize;
    Point maxSize;
    Edges margin;
    // Sort key among siblings, then id.
    int32_t order = 0;
    float flexGrow = 0.0f;
    // Kept for scripts that set it; the layout does not read it.
    float flexShrink = 1.0f;
    // 0: the parent's alignItems.
    int32_t alignSelf = 0;
    // 1-based cell; below 1 placed automatically.
    int32_t gridColumn = 0;
    int32_t gridRow = 0;
    int32_t gridColumnSpan = 1;
    int32_t gridRowSpan = 1;
    bool hasPosition = false;
    Point position;
    bool hasAabb = false;
    AABB aabb;
};

} // namespace Vorel
