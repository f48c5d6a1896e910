/*
 * Stores layout settings in an element and reads them back. Settings of the element within its
 * parent go to target.item, and settings for arranging its own children go to target.layout. The
 * setters mark the layout dirty instead of computing it, so several calls can be made before the
 * next frame lays the element out. The getters return the stored settings, not the laid-out
 * result.
 */
#include "native/EnumerationCode.h"
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"

using namespace Vorel;

namespace {

// Takes the sides clockwise from the top, the order the C functions use for margin and padding.
Edges edgesOf(float top, float right, float bottom, float left) {
    return Edges{top, right, bottom, left};
}

// Writes four floats in the order edgesOf takes them, so values read back can be passed straight
// to the setter.
void writeEdges(const Edges& edges, float* out) {
    out[0] = edges.top;
    out[1] = edges.right;
    out[2] = edges.bottom;
    out[3] = edges.left;
}

} // namespace

// Replaces all four sides. To change one, read the others with tesk_ui_get_margin first.
int tesk_ui_set_margin(uint32_t window, int32_t element, float top, float right, float bottom,
                       float left) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.item.margin = edgesOf(top, right, bottom, left);
    });
}

// Clears both automatic flags. For a fixed width with an automatic height, call this first and
// tesk_ui_set_layout_auto(window, element, 0, 1) after it; the other way round both axes end up
// fixed.
int tesk_ui_set_layout_size(uint32_t window, int32_t element, float width, float height) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.item.size = Point(width, height);
        target.item.autoWidth = false;
        target.item.autoHeight = false;
    });
}

// Writes both flags, any nonzero value counting as true. The stored size is kept, so
// tesk_ui_get_layout_size still returns the last one set.
int tesk_ui_set_layout_auto(uint32_t window, int32_t element, int autoWidth, int autoHeight) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.item.autoWidth = autoWidth != 0;
        target.item.autoHeight = autoHeight != 0;
    });
}

// Stores the limit without touching the size already set, so the size getter is unaffected by it.
int tesk_ui_set_layout_min_size(uint32_t window, int32_t element, float width, float height) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.item.minSize = Point(width, height); });
}

int tesk_ui_set_layout_max_size(uint32_t window, int32_t element, float width, float height) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.item.maxSize = Point(width, height); });
}

int tesk_ui_set_layout_absolute_position(uint32_t window, int32_t element, TeskUiPoint position) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.item.position = UiRecords::toPoint(position);
        // The flag tells a position of (0, 0) from none at all. No function here clears it again.
        target.item.hasPosition = true;
    });
}

// Has a flag separate from that of the absolute position: setting one leaves the other in place.
int tesk_ui_set_layout_absolute_aabb(uint32_t window, int32_t element, TeskUiAabb box) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.item.aabb = UiRecords::toAabb(box);
        target.item.hasAabb = true;
    });
}

// The new order takes effect at once among the element's siblings (or roots).
int tesk_ui_set_layout_order(uint32_t window, int32_t element, int order) {
    // Written out instead of using changeLayout because the parents must be re-sorted too. The
    // order is stored first, since sorting earlier would still use the old value.
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        target.item.order = order;
        ui.markLayoutDirty(target);
        ui.resortContainingParents(element);
        return 1;
    });
}

// Grow and shrink are separate fields, so setting one keeps the other.
int tesk_ui_set_grow(uint32_t window, int32_t element, float grow) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.item.flexGrow = grow; });
}

int tesk_ui_set_shrink(uint32_t window, int32_t element, float shrink) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.item.flexShrink = shrink; });
}

// Overrides nothing in the parent: it writes the element's own item, while
// tesk_ui_set_layout_align writes the layout that holds children.
int tesk_ui_set_align_self(uint32_t window, int32_t element, int align) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.item.alignSelf = enumerationCode(align, 2); });
}

// All four values are replaced together and stored as given. To move an element by one column,
// read the placement with tesk_ui_get_grid_placement, change the first entry and pass all four
// back.
int tesk_ui_set_grid_placement(uint32_t window, int32_t element, int column, int row,
                               int columnSpan, int rowSpan) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.item.gridColumn = column;
        target.item.gridRow = row;
        target.item.gridColumnSpan = columnSpan;
        target.item.gridRowSpan = rowSpan;
    });
}

// Switching the type keeps the other layout fields, so grid settings made earlier are still stored
// after a change to another type and back.
int tesk_ui_set_layout_type(uint32_t window, int32_t element, int type) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.type = enumerationCode(type, 3); });
}

int tesk_ui_set_layout_wrap(uint32_t window, int32_t element, int wrap) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.wrap = wrap != 0; });
}

// Does not turn wrapping on; that is the separate flag set by tesk_ui_set_layout_wrap.
int tesk_ui_set_layout_wrap_limit(uint32_t window, int32_t element, int limit) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.wrapLimit = limit; });
}

// Writes a different field from the grid column and row gaps, so neither setter changes the
// other's value.
int tesk_ui_set_layout_gap(uint32_t window, int32_t element, float gap) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.gap = gap; });
}

// Padding belongs to the element's layout and margin to its item, although both are passed as the
// same four sides.
int tesk_ui_set_layout_padding(uint32_t window, int32_t element, float top, float right,
                               float bottom, float left) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.layout.padding = edgesOf(top, right, bottom, left);
    });
}

int tesk_ui_set_layout_justify(uint32_t window, int32_t element, int justify) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        // The justify setters pass 3 to enumerationCode and the align setters pass 2; keep them
        // apart when copying one for a new setting.
        target.layout.justifyContent = enumerationCode(justify, 3);
    });
}

int tesk_ui_set_layout_align(uint32_t window, int32_t element, int align) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.alignItems = enumerationCode(align, 2); });
}

// Leaves the layout type alone, so the type has to be set separately. The order of the two calls
// does not matter for what is stored.
int tesk_ui_set_layout_grid_columns(uint32_t window, int32_t element, int columns) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.gridColumns = columns; });
}

int tesk_ui_set_layout_grid_rows(uint32_t window, int32_t element, int rows) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.gridRows = rows; });
}

// Column and row gaps are independent, so equal spacing both ways takes two calls.
int tesk_ui_set_layout_grid_column_gap(uint32_t window, int32_t element, float gap) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.columnGap = gap; });
}

int tesk_ui_set_layout_grid_row_gap(uint32_t window, int32_t element, float gap) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.rowGap = gap; });
}

// Any nonzero flag means by row, and 0 turns that off.
int tesk_ui_set_layout_grid_flow_by_row(uint32_t window, int32_t element, int flag) {
    return UiFrame::changeLayout(__func__, window, element,
                                 [&](UiElement& target) { target.layout.gridFlowByRow = flag != 0; });
}

// Has its own field beside alignItems, so changing it leaves the value of tesk_ui_set_layout_align
// untouched.
int tesk_ui_set_layout_grid_align_items(uint32_t window, int32_t element, int align) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.layout.gridAlignItems = enumerationCode(align, 2);
    });
}

// Likewise separate from justifyContent.
int tesk_ui_set_layout_grid_justify_items(uint32_t window, int32_t element, int justify) {
    return UiFrame::changeLayout(__func__, window, element, [&](UiElement& target) {
        target.layout.gridJustifyItems = enumerationCode(justify, 3);
    });
}

// The caller's array needs room for four floats. On failure it is not written, so the result must
// be checked before using it.
int tesk_ui_get_layout_padding(uint32_t window, int32_t element, float* out) {
    return UiFrame::read(__func__, window, element, out,
                         [](const UiElement& target, float* into) { writeEdges(target.layout.padding, into); });
}

int tesk_ui_get_margin(uint32_t window, int32_t element, float* out) {
    return UiFrame::read(__func__, window, element, out,
                         [](const UiElement& target, float* into) { writeEdges(target.item.margin, into); });
}

// Gives the size that was set, even when an automatic axis makes the element come out different;
// tesk_ui_get_element_frame gives the element's bounds.
int tesk_ui_get_layout_size(uint32_t window, int32_t element, TeskUiPoint* out) {
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, TeskUiPoint* into) {
        *into = UiRecords::toRecord(target.item.size);
    });
}

int tesk_ui_get_layout_min_size(uint32_t window, int32_t element, TeskUiPoint* out) {
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, TeskUiPoint* into) {
        *into = UiRecords::toRecord(target.item.minSize);
    });
}

int tesk_ui_get_layout_max_size(uint32_t window, int32_t element, TeskUiPoint* out) {
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, TeskUiPoint* into) {
        *into = UiRecords::toRecord(target.item.maxSize);
    });
}

// Needs room for four integers, written in the order tesk_ui_set_grid_placement takes them:
// column, row, column span, row span.
int tesk_ui_get_grid_placement(uint32_t window, int32_t element, int32_t* out) {
    return UiFrame::read(__func__, window, element, out, [](const UiElement& target, int32_t* into) {
        into[0] = target.item.gridColumn;
        into[1] = target.item.gridRow;
        into[2] = target.item.gridColumnSpan;
        into[3] = target.item.gridRowSpan;
    });
}
