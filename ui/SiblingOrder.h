#pragma once

#include "ui/UiElement.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace Vorel {

using ElementMap = std::unordered_map<int32_t, UiElement>;

// Drops, keeping the order of the rest, every id that is out of range, names
// no element of the map, or names one owned by another UI.
void remove_invalid_child_ids(std::vector<uint64_t>& list, const UserInterface* ui, const ElementMap& elements);

// Stable sort by the item order, then by id: later siblings draw over earlier
// ones and win hit tests.
void stable_sort_children(std::vector<uint64_t>& list,
                          const std::function<const UiElement*(uint64_t)>& lookup);

} // namespace Vorel
