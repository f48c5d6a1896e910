#pragma once

#include "ui/UiElement.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vorel {

class UserInterface;

// The elements of a UI's tree as a frame walks them, parents before children
// and children in order, disabled ones included; each with the index where
// its subtree ends, so that a walk skips a disabled subtree in one step. Kept
// until the tree's structure changes: a frame walks it without looking up a
// single id. Element pointers stay valid as long as their elements exist,
// and every removal of one changes the structure.
class TreeOrder {
public:
    struct Entry {
        UiElement* element;
        uint32_t depth;
        // One past the last entry of the element's subtree.
        uint32_t end;
    };

    // The next use builds the order again.
    void invalidate() {
        valid_ = false;
        ++generation_;
    }
    // Changes with every invalidation: what was taken from the order before
    // (element pointers) may be out of date.
    uint64_t generation() const { return generation_; }
    // The order of the UI's tree, built again when it was invalidated.
    const std::vector<Entry>& of(UserInterface& ui);
    // The deepest depth in the order, valid after of().
    uint32_t deepest() const { return deepest_; }
    // Calls the action for every enabled child of the element, in order;
    // false, with nothing called, when the order is out of date or does not
    // hold the element.
    template <typename Action>
    bool forEnabledChildren(const UiElement& element, Action&& action) const;
    // The same for every child, disabled ones included.
    template <typename Action>
    bool forChildren(const UiElement& element, Action&& action) const;

private:
    void appendSubtree(UserInterface& ui, UiElement& top);
    void open(UiElement& element, uint32_t depth);

    std::vector<Entry> entries_;
    // The entries whose subtrees are being appended, each with the position
    // of its next child.
    std::vector<std::pair<size_t, size_t>> open_;
    uint32_t deepest_ = 0;
    bool valid_ = false;
    uint64_t generation_ = 0;
};

template <typename Action>
bool TreeOrder::forEnabledChildren(const UiElement& element, Action&& action) const {
    return forChildren(element, [&](UiElement& child) {
        if (child.enabled) {
            action(child);
        }
    });
}

template <typename Action>
bool TreeOrder::forChildren(const UiElement& element, Action&& action) const {
    const uint32_t index = element.treeOrderIndex;
    if (!valid_ || index >= entries_.size() || entries_[index].element != &element) {
        return false;
    }
    for (uint32_t child = index + 1; child < entries_[index].end; child = entries_[child].end) {
        action(*entries_[child].element);
    }
    return true;
}

} // namespace Vorel
