#pragma once

// Readers of the layout settings scripts give elements: the layout
// description, margins, content alignment, layout sizes and layout batches,
// read alike by the layout functions and by element descriptions. Keys of the
// descriptions count only when their value is truthy, so a value of 0 or
// false leaves its setting as it is, and a value that is no object has no
// keys; the batch alone counts every value but undefined. Failures of the
// script engine throw qjs::exception with the engine's exception pending.

#include "app/Point.h"
#include "scripting/qjs/Value.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace Module::UserInterfaceInternal {

struct LayoutDescription {
    // 0 none, 1 row, 2 column, 3 grid.
    std::optional<int32_t> type;
    std::optional<bool> wrap;
    std::optional<int32_t> wrapLimit;
    std::optional<float> gap;
    // Top, right, bottom, left.
    std::optional<std::array<float, 4>> padding;
    // 0 start, 1 centre, 2 end, 3 space-between.
    std::optional<int32_t> justifyContent;
    // 0 start, 1 centre, 2 end.
    std::optional<int32_t> alignItems;
    std::optional<int32_t> gridColumns;
    std::optional<int32_t> gridRows;
    std::optional<float> columnGap;
    std::optional<float> rowGap;
    std::optional<bool> gridFlowByRow;
    std::optional<int32_t> gridAlignItems;
    std::optional<int32_t> gridJustifyItems;
};

// One axis of a size: the number and whether it is automatic.
struct AxisSize {
    float size = 0.0f;
    bool automatic = false;
};

struct ContentAlignment {
    // A string argument sets the fill flag and touches no alignment.
    bool fillMode = false;
    bool fill = false;
    std::optional<int32_t> alignX;
    std::optional<int32_t> alignY;
};

struct LayoutSize {
    float width = 0.0f;
    float height = 0.0f;
    bool widthAuto = false;
    bool heightAuto = false;
};

struct LayoutBatchEntry {
    int32_t element = 0;
    std::optional<bool> enabled;
    std::optional<Point> position;
    std::optional<Point> size;
};

LayoutDescription readLayoutDescription(JSContext* ctx, JSValueConst value);

// "t", "r", "b", "l"; each left out is 0.
std::array<float, 4> readEdges(JSContext* ctx, JSValueConst value);

ContentAlignment readContentAlignment(JSContext* ctx, JSValueConst value);

// One axis given as a number or a size text ("auto", a leading decimal
// number), when the key is present.
std::optional<AxisSize> readAxisSize(JSContext* ctx, JSValueConst object, const char* key);

// "x" and "y" by readAxisSize; each left out is 0 and not automatic.
LayoutSize readLayoutSize(JSContext* ctx, JSValueConst value);

// Entries of an array; anything else is an empty batch.
std::vector<LayoutBatchEntry> readLayoutBatch(JSContext* ctx, JSValueConst value);

} // namespace Module::UserInterfaceInternal
