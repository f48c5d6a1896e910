#pragma once

#include "app/AABB.h"
#include "app/Point.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Vorel {

struct UiElement;

// Which of a parent's many children may contain a point: a grid over their
// bounds, each cell listing, in the children's order, those whose bounds
// touch it. A pointer sample then looks at a few children of a long list
// instead of all of them. The children's bounds must stay as they were when
// the grid was made (they change only by layout).
class HitGrid {
public:
    // The children in order; those whose bounds can contain no point are
    // left out.
    explicit HitGrid(const std::vector<UiElement*>& children);

    // The children whose bounds may contain the point, in order.
    std::span<UiElement* const> candidatesAt(Point point) const;
    std::size_t cellCount() const { return cellStart_.size() - 1; }

    struct Axis {
        float origin = 0.0f;
        float cellSize = 0.0f;
        int cells = 1;

        // Monotonic in the value: a box's first and last cells enclose the
        // cell of every point inside it.
        int cellOf(float value) const;
    };

private:
    void sizeCells(std::size_t children, int shrink);
    // Cells each listed child touches, summed.
    std::size_t entryCount(const std::vector<UiElement*>& listed) const;
    void fill(const std::vector<UiElement*>& listed);
    template <typename Visit>
    void forCellsOf(const AABB& bounds, Visit&& visit) const;

    AABB area_;
    Axis columns_;
    Axis rows_;
    // Cell c lists cellChildren_[cellStart_[c]] up to cellStart_[c + 1].
    std::vector<std::uint32_t> cellStart_;
    std::vector<UiElement*> cellChildren_;
};

} // namespace Vorel
