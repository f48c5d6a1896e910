#pragma once

#include "ui/Edges.h"

#include <cstdint>

namespace Vorel {

// How an element lays out its children.
struct ContainerLayout {
    enum Type : int32_t { None = 0, Row = 1, Column = 2, Grid = 3 };

    int32_t type = None;
    Edges padding;
    // Between items of a row or column; the grid gaps' fallback.
    float gap = 0.0f;
    bool wrap = false;
    // Most items per line when wrapping; below 1 no limit.
    int32_t wrapLimit = 0;
    // 0 start, 1 centre, 2 end, 3 space between.
    int32_t justifyContent = 0;
    // 0 start, 1 centre, 2 end.
    int32_t alignItems = 0;
    // Below 1: derived from the children.
    int32_t gridColumns = 0;
    int32_t gridRows = 0;
    // Not above 0: `gap` is used.
    float columnGap = 0.0f;
    float rowGap = 0.0f;
    // Kept for scripts that set it; the layout does not read it.
    bool gridFlowByRow = true;
    // Horizontal placement inside a grid cell: 0 start, 1 centre, 2 end.
    int32_t gridAlignItems = 0;
    // Vertical placement inside a grid cell.
    int32_t gridJustifyItems = 0;

    // The same settings with every number that is not finite as 0.
    ContainerLayout finite() const {
        ContainerLayout result = *this;
        result.padding = padding.finite();
        result.gap = finiteOrZero(gap);
        result.columnGap = finiteOrZero(columnGap);
        result.rowGap = finiteOrZero(rowGap);
        return result;
    }
};

} // namespace Vorel
