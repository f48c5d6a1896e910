#include "ui/SiblingOrder.h"

#include <algorithm>
#include <limits>

namespace Vorel {

void remove_invalid_child_ids(std::vector<uint64_t>& list, const UserInterface* ui, const ElementMap& elements) {
    std::erase_if(list, [&](uint64_t id) {
        if (id > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return true;
        }
        const auto found = elements.find(static_cast<int32_t>(id));
        return found == elements.end() || found->second.owner != ui || found->second.id != id;
    });
}

void stable_sort_children(std::vector<uint64_t>& list,
                          const std::function<const UiElement*(uint64_t)>& lookup) {
    const auto orderOf = [&](uint64_t id) {
        const UiElement* element = lookup(id);
        return element ? element->item.order : 0;
    };
    std::stable_sort(list.begin(), list.end(), [&](uint64_t a, uint64_t b) {
        const int32_t orderA = orderOf(a);
        const int32_t orderB = orderOf(b);
        return orderA != orderB ? orderA < orderB : a < b;
    });
}

} // namespace Vorel
