#include "ui/SiblingOrder.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Vorel {

namespace {

// The sort key of a sibling: its item order, then its id.
using SiblingKey = std::pair<int32_t, uint64_t>;

SiblingKey siblingKey(uint64_t id, const ElementLookup& lookup) {
    const UiElement* element = lookup(id);
    return {element ? element->item.order : 0, id};
}

} // namespace

void remove_invalid_child_ids(std::vector<uint64_t>& list, const UserInterface* ui, const ElementMap& elements) {
    std::erase_if(list, [&](uint64_t id) {
        if (id > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return true;
        }
        const auto found = elements.find(static_cast<int32_t>(id));
        return found == elements.end() || found->second.owner != ui || found->second.id != id;
    });
}

void stable_sort_children(std::vector<uint64_t>& list, const ElementLookup& lookup) {
    // Each element is looked up once rather than at every comparison.
    std::vector<SiblingKey> keys;
    keys.reserve(list.size());
    for (const uint64_t id : list) {
        keys.push_back(siblingKey(id, lookup));
    }
    std::stable_sort(keys.begin(), keys.end());
    std::transform(keys.begin(), keys.end(), list.begin(), [](const SiblingKey& key) { return key.second; });
}

bool insert_in_sibling_order(std::vector<uint64_t>& list, uint64_t id, const ElementLookup& lookup) {
    const SiblingKey key = siblingKey(id, lookup);
    // Children are mostly attached in order: the end is tried first.
    if (list.empty() || siblingKey(list.back(), lookup) < key) {
        list.push_back(id);
        return true;
    }
    const auto position = std::lower_bound(list.begin(), list.end(), key, [&](uint64_t entry, const SiblingKey& wanted) {
        return siblingKey(entry, lookup) < wanted;
    });
    if (position != list.end() && *position == id) {
        return false;
    }
    list.insert(position, id);
    return true;
}

} // namespace Vorel
