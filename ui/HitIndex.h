#pragma once

#include "ui/HitGrid.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace Vorel {

class TreeOrder;
struct UiElement;

// The hit grids of a UI's parents with many children, kept until the tree's
// structure or its layout changes. A parent's grid is made at its second
// hit test under one layout, so that a layout per pointer sample (a list
// scrolled by dragging) costs no more than looking at every child.
class HitIndex {
public:
    // Parents with fewer children are hit by looking at each.
    static constexpr std::size_t indexedChildren = 32;

    // The parent's grid; null while the parent is hit by looking at each
    // child (few children, a first hit test, or an out-of-date order).
    const HitGrid* gridFor(const TreeOrder& order, const UiElement& parent,
                           std::uint64_t layoutPass);

private:
    struct Parent {
        bool seen = false;
        std::optional<HitGrid> grid;
    };

    std::uint64_t orderGeneration_ = 0;
    std::uint64_t layoutPass_ = 0;
    std::unordered_map<const UiElement*, Parent> parents_;
};

} // namespace Vorel
