#include "ui/HitGrid.h"

#include "ui/UiElement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorel {

namespace {

constexpr int maxCellsPerAxis = 1024;
// A grid whose children touch more cells than this many per child on
// average is made coarser: a few wide children must not fill every cell of
// a fine grid.
constexpr std::size_t entriesPerChild = 8;

// Bounds that contain some point: not empty, and no NaN corner (which
// compares false). Infinite corners can: such a child makes its axis one cell.
bool canContain(const AABB& bounds) {
    return bounds.min.x < bounds.max.x && bounds.min.y < bounds.max.y;
}

std::vector<UiElement*> containingChildren(const std::vector<UiElement*>& children) {
    std::vector<UiElement*> listed;
    listed.reserve(children.size());
    for (UiElement* child : children) {
        if (canContain(child->bounds)) {
            listed.push_back(child);
        }
    }
    return listed;
}

AABB unionOf(const std::vector<UiElement*>& listed) {
    if (listed.empty()) {
        return AABB(Point(0.0f, 0.0f), Point(0.0f, 0.0f));
    }
    Point low = listed.front()->bounds.min;
    Point high = listed.front()->bounds.max;
    for (const UiElement* child : listed) {
        low = Point(std::min(low.x, child->bounds.min.x), std::min(low.y, child->bounds.min.y));
        high = Point(std::max(high.x, child->bounds.max.x), std::max(high.y, child->bounds.max.y));
    }
    return AABB(low, high);
}

int clampCells(double cells) {
    return static_cast<int>(std::clamp(cells, 1.0, static_cast<double>(maxCellsPerAxis)));
}

// One cell where the cells would be too small for single precision.
HitGrid::Axis axis(float origin, double extent, int cells) {
    const float cellSize = static_cast<float>(extent / cells);
    if (cells == 1 || !(cellSize > 0.0f) || !std::isfinite(cellSize)) {
        return {origin, 0.0f, 1};
    }
    return {origin, cellSize, cells};
}

} // namespace

int HitGrid::Axis::cellOf(float value) const {
    if (cells == 1) {
        return 0;
    }
    const float cell = (value - origin) / cellSize;
    return cell >= static_cast<float>(cells - 1) ? cells - 1 : std::max(0, static_cast<int>(cell));
}

HitGrid::HitGrid(const std::vector<UiElement*>& children) {
    const std::vector<UiElement*> listed = containingChildren(children);
    area_ = unionOf(listed);
    // Halve the cells on each axis until the lists stay short.
    for (int shrink = 0;; ++shrink) {
        sizeCells(listed.size(), shrink);
        const bool single = columns_.cells == 1 && rows_.cells == 1;
        if (single || entryCount(listed) <= entriesPerChild * listed.size() + cellCount()) {
            break;
        }
    }
    fill(listed);
}

void HitGrid::sizeCells(std::size_t children, int shrink) {
    const double width = static_cast<double>(area_.max.x) - area_.min.x;
    const double height = static_cast<double>(area_.max.y) - area_.min.y;
    const double count = static_cast<double>(std::max<std::size_t>(children, 1));
    const bool wide = std::isfinite(width) && width > 0.0;
    const bool tall = std::isfinite(height) && height > 0.0;
    // About one cell per child, as square as the area allows.
    double columns = 1.0;
    if (wide && tall) {
        columns = std::round(std::sqrt(count * width / height));
    } else if (wide) {
        columns = count;
    }
    const int columnCells = clampCells(std::ldexp(columns, -shrink));
    const int rowCells = tall ? clampCells(std::ldexp(std::ceil(count / columnCells), -shrink)) : 1;
    columns_ = axis(area_.min.x, width, columnCells);
    rows_ = axis(area_.min.y, height, rowCells);
    cellStart_.assign(
        static_cast<std::size_t>(columns_.cells) * static_cast<std::size_t>(rows_.cells) + 1, 0);
}

template <typename Visit>
void HitGrid::forCellsOf(const AABB& bounds, Visit&& visit) const {
    const int lastColumn = columns_.cellOf(bounds.max.x);
    const int lastRow = rows_.cellOf(bounds.max.y);
    for (int row = rows_.cellOf(bounds.min.y); row <= lastRow; ++row) {
        for (int column = columns_.cellOf(bounds.min.x); column <= lastColumn; ++column) {
            visit(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_.cells) +
                  static_cast<std::size_t>(column));
        }
    }
}

std::size_t HitGrid::entryCount(const std::vector<UiElement*>& listed) const {
    std::size_t entries = 0;
    for (const UiElement* child : listed) {
        forCellsOf(child->bounds, [&](std::size_t) { ++entries; });
    }
    return entries;
}

void HitGrid::fill(const std::vector<UiElement*>& listed) {
    for (const UiElement* child : listed) {
        forCellsOf(child->bounds, [&](std::size_t cell) { ++cellStart_[cell + 1]; });
    }
    for (std::size_t cell = 1; cell < cellStart_.size(); ++cell) {
        cellStart_[cell] += cellStart_[cell - 1];
    }
    cellChildren_.resize(cellStart_.back());
    std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    // In the children's order, so that each cell's list is in order too.
    for (UiElement* child : listed) {
        forCellsOf(child->bounds, [&](std::size_t cell) { cellChildren_[next[cell]++] = child; });
    }
}

std::span<UiElement* const> HitGrid::candidatesAt(Point point) const {
    // Outside the area, or NaN: no child contains the point.
    if (!(point.x >= area_.min.x && point.x <= area_.max.x && point.y >= area_.min.y &&
          point.y <= area_.max.y)) {
        return {};
    }
    const std::size_t cell =
        static_cast<std::size_t>(rows_.cellOf(point.y)) * static_cast<std::size_t>(columns_.cells) +
        static_cast<std::size_t>(columns_.cellOf(point.x));
    return std::span<UiElement* const>(cellChildren_.data() + cellStart_[cell],
                                       cellStart_[cell + 1] - cellStart_[cell]);
}

} // namespace Vorel
