#pragma once

#include "ui/UiElement.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace Vorel {

using ElementMap = std::unordered_map<int32_t, UiElement>;
using ElementLookup = std::function<const UiElement*(uint64_t)>;

// Drops, keeping the order of the rest, every id that is out of range, names
// no element of the map, or names one owned by another UI.
void remove_invalid_child_ids(std::vector<uint64_t>& list, const UserInterface* ui, const ElementMap& elements);

// Stable sort by the item order, then by id: later siblings draw over earlier
// ones and win hit tests.
void stable_sort_children(std::vector<uint64_t>& list, const ElementLookup& lookup);

// Inserts the id where that order puts it into a list already in that order,
// looking up only the elements a binary search visits; false, with the list
// unchanged, when the id is there already.
bool insert_in_sibling_order(std::vector<uint64_t>& list, uint64_t id, const ElementLookup& lookup);

} // namespace Vorel
