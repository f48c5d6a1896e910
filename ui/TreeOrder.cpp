/*
 * Flattens the tree into one depth-first array when it is out of date, using a stack of entry
 * indices and child positions instead of recursion. A root with two leaves gets the ends 3, 2 and
 * 3. Ids that find no element are skipped.
 */
#include "ui/TreeOrder.h"

#include "ui/UserInterface.h"

#include <algorithm>

namespace Vorel {

const std::vector<TreeOrder::Entry>& TreeOrder::of(UserInterface& ui) {
    if (!valid_) {
        entries_.clear();
        deepest_ = 0;
        for (const uint64_t rootId : ui.roots) {
            if (UiElement* root = ui.findElement(static_cast<int32_t>(rootId))) {
                appendSubtree(ui, *root);
            }
        }
        valid_ = true;
    }
    return entries_;
}

void TreeOrder::appendSubtree(UserInterface& ui, UiElement& top) {
    open_.clear();
    open(top, 0);
    while (!open_.empty()) {
        const auto [index, next] = open_.back();
        Entry& entry = entries_[index];
        if (next == entry.element->children.size()) {
            entry.end = static_cast<uint32_t>(entries_.size());
            open_.pop_back();
            continue;
        }
        // The position advances before open() pushes the child on top. Depth and child id are
        // copied first, as the push into entries_ may move the storage that entry refers to.
        ++open_.back().second;
        const uint32_t depth = entry.depth + 1;
        const uint64_t childId = entry.element->children[next];
        if (UiElement* child = ui.findElement(static_cast<int32_t>(childId))) {
            open(*child, depth);
        }
    }
}

void TreeOrder::open(UiElement& element, uint32_t depth) {
    element.treeOrderIndex = static_cast<uint32_t>(entries_.size());
    open_.emplace_back(entries_.size(), 0);
    entries_.push_back({&element, depth, 0});
    deepest_ = std::max(deepest_, depth);
}

} // namespace Vorel
