/*
 * Computes bounds for the enabled children of one container. layoutChildren takes the padded inner
 * area, picks one strategy from the container's type, and lets it write each child's bounds;
 * applyScroll then measures how far those bounds overflow and shifts them. The container's own
 * bounds must therefore be final before the call. Rows and columns go through three stages:
 * measuring children into FlowItem, breaking them into FlowLine, and placing line by line. The
 * grid divides the area into equal cells instead.
 */
#include "ui/UiLayout.h"

#include "ui/DebugLine.h"
#include "ui/FiniteNumber.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vorel {

namespace {

// Resolves child ids in their stored order. Ids that find no element and disabled children drop
// out here, so they take up no space, gap or grid cell and do not count towards the scroll limit.
std::vector<UiElement*> enabledChildren(UserInterface& ui, const UiElement& container) {
    std::vector<UiElement*> result;
    result.reserve(container.children.size());
    for (const uint64_t id : container.children) {
        UiElement* child = ui.findElement(static_cast<int32_t>(id));
        if (child && child->enabled) {
            result.push_back(child);
        }
    }
    return result;
}

// The mode only labels the debug line; the two corners alone decide the bounds.
void placeChild(const UiElement& container, UiElement& child, const char* mode, Point a, Point b) {
    child.bounds = AABB(a, b);
    debugLine(Debug::Channel::Layout, [&](std::ostream& out) {
        out << "[layout:none] parent=" << container.id << " child=" << child.id << " mode=" << mode
            << " bounds=" << std::string(child.bounds.min) << " to " << std::string(child.bounds.max);
    });
}

// Per axis: at least the minimum, then at most the maximum, each when set.
float clampToLimits(float value, float minimum, float maximum) {
    // A limit of zero or less counts as unset. With minimum 100 and maximum 50, a value of 20
    // first rises to 100 and then drops to 50, so the order of the two checks matters.
    if (minimum > 0.0f && minimum > value) {
        value = minimum;
    }
    if (maximum > 0.0f && maximum < value) {
        value = maximum;
    }
    return value;
}

Point clampToItem(Point size, const ItemLayout& item) {
    const Point minimum = finitePoint(item.minSize);
    const Point maximum = finitePoint(item.maxSize);
    return {clampToLimits(size.x, minimum.x, maximum.x), clampToLimits(size.y, minimum.y, maximum.y)};
}

// Offset of a box inside a span for start (0), centre (1) and end (2).
float alignOffset(int32_t alignment, float freeSpace) {
    // Negative free space is held at zero, so a box larger than its span stays at the start edge:
    // a box of 120 in a span of 100 gets offset 0, not -10. Values other than 1 and 2 act as
    // start.
    if (alignment == 1) {
        return std::max(0.0f, freeSpace / 2.0f);
    }
    if (alignment == 2) {
        return std::max(0.0f, freeSpace);
    }
    return 0.0f;
}

// How many columns a fit of the width stands for: a whole number of at
// least 1, also for a fit that is NaN or out of any range.
int32_t wholeCount(float fit) {
    // Converting a float beyond the range of int32_t is undefined, so the fit is capped before the
    // cast; infinity becomes 65536.
    constexpr float mostColumns = 65536.0f;
    // Written as a negation because comparisons with NaN are false: NaN gives 1 here, whereas a
    // plain "fit < 1" would let it through to the cast.
    if (!(fit >= 1.0f)) {
        return 1;
    }
    return static_cast<int32_t>(std::min(fit, mostColumns));
}

// One child measured for a row or column. Main is the axis the children follow, cross the other
// one. Margins are kept apart from sizes because the bounds leave them out, while line breaking
// and spacing count them.
struct FlowItem {
    UiElement* child = nullptr;
    Edges margin;
    float width = 0.0f;
    float height = 0.0f;
    float mainSize = 0.0f;
    float crossSize = 0.0f;
    float mainMargins = 0.0f;
    float crossMargins = 0.0f;
    // The top margin in a row, the left one in a column.
    float leadingCrossMargin = 0.0f;
    float grow = 0.0f;
    // Zero means that the container's alignItems applies.
    int32_t alignSelf = 0;

    float outerMain() const { return mainSize + mainMargins; }
    float outerCross() const { return crossSize + crossMargins; }
};

// Points into the vector of items given to breakLines, so that vector must stay alive and
// unchanged while the lines are in use.
struct FlowLine {
    std::vector<const FlowItem*> items;
    float mainSize = 0.0f;
    float crossSize = 0.0f;
    float growSum = 0.0f;

    // Leaves mainSize to breakLines, which knows whether a gap comes before the item. The line
    // becomes as thick as its thickest item, margins included.
    void add(const FlowItem& item) {
        items.push_back(&item);
        crossSize = std::max(crossSize, item.outerCross());
        growSum += item.grow;
    }
};

FlowItem flowItem(UiElement& child, bool row, const UiLayout::InnerArea& inner) {
    const Edges m = child.item.margin.finite();
    const Point preferred = UiLayout::getChildSize(child);
    // The values fill the first four members in declaration order, so reordering those members
    // would silently change what is set here.
    FlowItem item{&child, m, preferred.x, preferred.y};
    // A child without a cross size stretches over the inner area less its margins. A missing main
    // size stays zero, and the child then gets length only through its grow share.
    if (row && item.height <= 0.0f) {
        item.height = std::max(0.0f, inner.height - m.top - m.bottom);
    }
    if (!row && item.width <= 0.0f) {
        item.width = std::max(0.0f, inner.width - m.left - m.right);
    }
    item.mainSize = row ? item.width : item.height;
    item.crossSize = row ? item.height : item.width;
    item.mainMargins = row ? m.left + m.right : m.top + m.bottom;
    item.crossMargins = row ? m.top + m.bottom : m.left + m.right;
    item.leadingCrossMargin = row ? m.top : m.left;
    item.grow = finiteOrZero(child.item.flexGrow);
    item.alignSelf = child.item.alignSelf;
    return item;
}

// Fills lines greedily. With 100 available, a gap of 10 and three items of 40, the first line
// grows to 40 and then 90; the third item would make it 140, so it opens a second line. No items
// give a single empty line, which places nothing.
std::vector<FlowLine> breakLines(const std::vector<FlowItem>& items, const ContainerLayout& layout, float available) {
    std::vector<FlowLine> lines(1);
    for (const FlowItem& item : items) {
        // Fetched anew for each item, because the push_back below may move the lines in memory.
        FlowLine& line = lines.back();
        // The first item is taken whatever its size, so an item longer than the available space
        // gets a line of its own instead of leaving an empty one behind.
        if (line.items.empty()) {
            line.mainSize = item.outerMain();
            line.add(item);
            continue;
        }
        const float candidate = line.mainSize + layout.gap + item.outerMain();
        // wrapLimit caps the number of items per line; it has an effect only with wrap on, and a
        // value below 1 sets no cap.
        const bool full = layout.wrapLimit >= 1 && line.items.size() >= static_cast<size_t>(layout.wrapLimit);
        if (layout.wrap && (full || candidate > available)) {
            FlowLine next;
            next.mainSize = item.outerMain();
            next.add(item);
            lines.push_back(std::move(next));
        } else {
            line.mainSize = candidate;
            line.add(item);
        }
    }
    return lines;
}

} // namespace

// Negative sizes become zero before the limits apply. A result of zero tells the flow and grid
// layouts that no size was given, and they then stretch the child where they can.
Point UiLayout::getChildSize(const UiElement& element) {
    const Point size = finitePoint(element.item.size);
    return clampToItem(Point(std::max(size.x, 0.0f), std::max(size.y, 0.0f)), element.item);
}

// Padding wider than the bounds yields an empty area rather than a negative one; the origin still
// moves by the left and top padding.
UiLayout::InnerArea UiLayout::innerArea(const UiElement& element) {
    const Edges padding = element.layout.padding.finite();
    return {element.bounds.min.x + padding.left, element.bounds.min.y + padding.top,
            std::max(0.0f, element.bounds.size.x - padding.left - padding.right),
            std::max(0.0f, element.bounds.size.y - padding.top - padding.bottom)};
}

void UiLayout::layoutChildren(UserInterface& ui, UiElement& element) {
    const InnerArea inner = innerArea(element);
    switch (element.layout.type) {
    case ContainerLayout::Row:
    case ContainerLayout::Column:
        layoutFlow(ui, element, inner);
        break;
    case ContainerLayout::Grid:
        layoutGrid(ui, element, inner);
        break;
    default:
        // Unknown types too: children placed afresh on every pass are moved
        // by the scroll offset once, not once more per pass.
        layoutNone(ui, element, inner);
        break;
    }
    debugLine(Debug::Channel::Layout, [&](std::ostream& out) {
        out << "[layout] " << element.id << "-" << element.name << ": " << std::string(element.bounds.min)
            << " to " << std::string(element.bounds.max) << " " << std::string(element.bounds.size);
    });
    // Must follow the placement: it measures the fresh bounds and then moves them.
    applyScroll(ui, element, inner);
    element.layoutDirty = false;
}

// Each child is placed on its own, without regard to its siblings. An explicit box takes
// precedence over a position, and a child with neither fills the inner area.
void UiLayout::layoutNone(UserInterface& ui, const UiElement& container, const InnerArea& inner) {
    const Point origin(inner.x, inner.y);
    for (UiElement* child : enabledChildren(ui, container)) {
        const ItemLayout& item = child->item;
        const Edges m = item.margin.finite();
        if (item.hasAabb) {
            const AABB box(finitePoint(item.aabb.min), finitePoint(item.aabb.max));
            const Point a = origin + box.min + Point(m.left, m.top);
            const Point b = origin + box.max - Point(m.right, m.bottom);
            // Keeps the far corner from passing the near one when margins exceed the box: for a
            // box from 0 to 10 with margins of 8, the corners would be 8 and 2, and the result is
            // an empty box at 8.
            placeChild(container, *child, "absolute-aabb", a, Point::max(a, b));
        } else if (item.hasPosition) {
            const Point at = origin + finitePoint(item.position) + Point(m.left, m.top);
            Point size = getChildSize(*child);
            if (item.autoWidth) {
                size.x = std::max(0.0f, inner.width - m.left - m.right);
            }
            if (item.autoHeight) {
                size.y = std::max(0.0f, inner.height - m.top - m.bottom);
            }
            // Limits apply again because the automatic sizes replaced values that getChildSize had
            // already limited; an axis that was not replaced is unchanged by this.
            size = clampToItem(size, item);
            placeChild(container, *child, "absolute-position", at, at + size);
        } else {
            const Point a = origin + Point(m.left, m.top);
            const Point b = origin + Point(inner.width, inner.height) - Point(m.right, m.bottom);
            placeChild(container, *child, "fill-parent", a, Point::max(a, b));
        }
    }
}

// All items are measured before breakLines runs, since the lines keep pointers to them. Within a
// line, position runs along the main axis; cross adds up the thickness of the lines already
// placed.
void UiLayout::layoutFlow(UserInterface& ui, const UiElement& container, const InnerArea& inner) {
    const ContainerLayout settings = container.layout.finite();
    const bool row = settings.type == ContainerLayout::Row;
    const float available = row ? inner.width : inner.height;
    std::vector<FlowItem> items;
    for (UiElement* child : enabledChildren(ui, container)) {
        items.push_back(flowItem(*child, row, inner));
    }
    float cross = 0.0f;
    for (const FlowLine& line : breakLines(items, settings, available)) {
        // Zero when the line is too long: items then keep their sizes and run past the end,
        // without growth or justification.
        const float freeSpace = std::max(0.0f, available - line.mainSize);
        float position = 0.0f;
        float spacing = 0.0f;
        // Spreads the free space between the items. Three items of 40 in 200 without gaps leave
        // 80, so 40 goes between neighbours and they start at 0, 80 and 160. A single item stays
        // at the start.
        if (settings.justifyContent == 3 && line.items.size() >= 2) {
            spacing = freeSpace / static_cast<float>(line.items.size() - 1);
        } else if (settings.justifyContent == 1 || settings.justifyContent == 2) {
            position = alignOffset(settings.justifyContent, freeSpace);
        }
        for (size_t i = 0; i < line.items.size(); ++i) {
            const FlowItem& item = *line.items[i];
            const Edges& m = item.margin;
            if (i > 0) {
                position += settings.gap;
            }
            float main = item.mainSize;
            if (line.growSum > 0.0f && freeSpace > 0.0f) {
                // Free space is shared in proportion to grow: with 90 free and grow values of 1
                // and 2, the items gain 30 and 60.
                main += item.grow / line.growSum * freeSpace;
            }
            const int32_t alignment = item.alignSelf != 0 ? item.alignSelf : settings.alignItems;
            const float crossPosition = item.leadingCrossMargin +
                                        alignOffset(alignment, line.crossSize - item.outerCross());
            if (row) {
                const Point at(inner.x + position + m.left, inner.y + cross + crossPosition);
                item.child->bounds = AABB(at, at + Point(main, item.height));
            } else {
                const Point at(inner.x + cross + crossPosition, inner.y + position + m.top);
                item.child->bounds = AABB(at, at + Point(item.width, main));
            }
            // Position tracks outer edges, so both margins are added here, though the bounds above
            // began after the leading one.
            position += main + item.mainMargins;
            if (spacing > 0.0f && i + 1 < line.items.size()) {
                position += spacing;
            }
        }
        cross += line.crossSize + settings.gap;
    }
}

// Sizes equal cells first, then places each child in its requested cell or at a cursor that fills
// row by row.
void UiLayout::layoutGrid(UserInterface& ui, const UiElement& container, const InnerArea& inner) {
    const ContainerLayout settings = container.layout.finite();
    const float columnGap = settings.columnGap > 0.0f ? settings.columnGap : settings.gap;
    const float rowGap = settings.rowGap > 0.0f ? settings.rowGap : settings.gap;
    const std::vector<UiElement*> children = enabledChildren(ui, container);
    int32_t columns = settings.gridColumns;
    if (columns < 1) {
        float widths = 0.0f;
        for (const UiElement* child : children) {
            widths += getChildSize(*child).x;
        }
        const float mean = children.empty() ? 0.0f : widths / static_cast<float>(children.size());
        // A gap is added to the width because n columns have only n - 1 gaps: width 320, gap 10
        // and mean child width 100 give 330 / 110 = 3 columns. The lower bound of 1 prevents
        // division by zero when children have no width.
        columns = wholeCount((inner.width + columnGap) / std::max(1.0f, mean + columnGap));
    }
    if (children.empty()) {
        return;
    }
    int32_t rows = settings.gridRows;
    if (rows < 1) {
        // Division rounded up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
        rows = std::max<int32_t>(1, static_cast<int32_t>((children.size() + static_cast<size_t>(columns) - 1) /
                                                         static_cast<size_t>(columns)));
    }
    // Gaps come off before dividing: 320 wide with 3 columns and a gap of 10 leaves 300, so each
    // cell is 100.
    const float cellWidth = std::max(0.0f, (inner.width - static_cast<float>(columns - 1) * columnGap) /
                                               static_cast<float>(columns));
    const float cellHeight =
        std::max(0.0f, (inner.height - static_cast<float>(rows - 1) * rowGap) / static_cast<float>(rows));
    // Wide enough for any column plus a span: no sum below overflows.
    int64_t cursorColumn = 0;
    int64_t cursorRow = 0;
    for (UiElement* child : children) {
        const ItemLayout& item = child->item;
        const Edges m = item.margin.finite();
        // A span never reaches beyond the grid, so the cursor wraps at most once.
        const int32_t spanColumns = std::clamp(item.gridColumnSpan, 1, columns);
        const int32_t spanRows = std::clamp(item.gridRowSpan, 1, rows);
        // Requested columns and rows count from 1, and anything lower means the cursor's value.
        // The two are independent, so a child may fix just one.
        const int64_t column = item.gridColumn >= 1 ? item.gridColumn - 1 : cursorColumn;
        const int64_t row = item.gridRow >= 1 ? item.gridRow - 1 : cursorRow;
        const Point cell(inner.x + static_cast<float>(column) * (cellWidth + columnGap),
                         inner.y + static_cast<float>(row) * (cellHeight + rowGap));
        // A span also covers the gaps inside it: two columns of 100 with a gap of 10 make 210.
        const Point area(static_cast<float>(spanColumns) * cellWidth + static_cast<float>(spanColumns - 1) * columnGap,
                         static_cast<float>(spanRows) * cellHeight + static_cast<float>(spanRows - 1) * rowGap);
        Point size = getChildSize(*child);
        if (size.x <= 0.0f) {
            size.x = area.x - m.left - m.right;
        }
        if (size.y <= 0.0f) {
            size.y = area.y - m.top - m.bottom;
        }
        // Offsets follow the flow layout: free space is the area less the
        // child's size and both margins.
        const Point at = cell + Point(m.left + alignOffset(settings.gridAlignItems, area.x - (size.x + m.left + m.right)),
                                      m.top + alignOffset(settings.gridJustifyItems, area.y - (size.y + m.top + m.bottom)));
        child->bounds = AABB(at, at + size);
        // Only children without a requested column advance the cursor. In 3 columns, a child of
        // span 1 at column 2 brings it to 3, which wraps to column 0 of the next row.
        if (item.gridColumn < 1) {
            cursorColumn += spanColumns;
            if (cursorColumn >= columns) {
                cursorColumn -= columns;
                ++cursorRow;
            }
        }
    }
}

// Must run once per placement, because the shift is written into the bounds themselves. The limit
// is how far the content, with its trailing margin, passes the inner area: a child ending at 350
// with margin 10 in an area ending at 200 gives 160.
void UiLayout::applyScroll(UserInterface& ui, UiElement& container, const InnerArea& inner) {
    // Reset before the early return, so that a container whose scrolling was turned off keeps no
    // old limit.
    container.scrollLimit = Point();
    if (!container.scrollEnabled) {
        return;
    }
    const std::vector<UiElement*> children = enabledChildren(ui, container);
    Point limit;
    for (const UiElement* child : children) {
        const Edges m = child->item.margin.finite();
        limit.x = std::max(limit.x, child->bounds.max.x + m.right - (inner.x + inner.width));
        limit.y = std::max(limit.y, child->bounds.max.y + m.bottom - (inner.y + inner.height));
    }
    // Any axis value other than these two leaves both directions scrollable.
    if (container.scrollAxis == 'y') {
        limit.x = 0.0f;
    } else if (container.scrollAxis == 'x') {
        limit.y = 0.0f;
    }
    container.scrollLimit = limit;
    // The clamped offset is stored back, so content that shrank pulls the view along: offset 200
    // with limit 160 becomes 160. With 0.0f as the first argument, std::max also turns NaN into 0.
    container.scrollOffset = Point(std::min(std::max(0.0f, container.scrollOffset.x), limit.x),
                                   std::min(std::max(0.0f, container.scrollOffset.y), limit.y));
    if (container.children.empty()) {
        return;
    }
    for (UiElement* child : children) {
        child->bounds = AABB(child->bounds.min - container.scrollOffset, child->bounds.max - container.scrollOffset);
    }
}

} // namespace Vorel
