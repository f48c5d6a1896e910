/*
 * Decides when a parent's hit grid is worth building and caches it per parent. The returned
 * pointer is valid until a call with another generation or layout pass clears the cache.
 */
#include "ui/HitIndex.h"

#include "ui/TreeOrder.h"
#include "ui/UiElement.h"

#include <vector>

namespace Vorel {

const HitGrid* HitIndex::gridFor(const TreeOrder& order, const UiElement& parent,
                                 std::uint64_t layoutPass) {
    if (parent.children.size() < indexedChildren) {
        return nullptr;
    }
    // Pointers and bounds hold only for the order and layout they came from.
    if (order.generation() != orderGeneration_ || layoutPass != layoutPass_) {
        parents_.clear();
        orderGeneration_ = order.generation();
        layoutPass_ = layoutPass;
    }
    Parent& kept = parents_[&parent];
    if (kept.grid) {
        return &*kept.grid;
    }
    if (!kept.seen) {
        kept.seen = true;
        return nullptr;
    }
    std::vector<UiElement*> children;
    // If the order can't list the children, seen stays set, so the next call tries again at once.
    if (!order.forChildren(parent, [&](UiElement& child) { children.push_back(&child); })) {
        return nullptr;
    }
    kept.grid.emplace(children);
    return &*kept.grid;
}

} // namespace Vorel
