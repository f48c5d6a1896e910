/*
 * Keeps two maps as exact inverses of each other, so every change has to touch both.
 */
#include "ui/ElementNames.h"

namespace Vorel {

int32_t ElementNames::find(const std::string& name) const {
    const auto found = idsByName.find(name);
    return found == idsByName.end() ? -1 : found->second;
}

void ElementNames::assign(int32_t id, const std::string& name) {
    forget(id);
    const auto [entry, added] = idsByName.try_emplace(name, id);
    if (!added) {
        // The previous holder's entry must go before its id is overwritten here, or it would still
        // claim the name.
        namesById.erase(entry->second);
        entry->second = id;
    }
    namesById[id] = name;
}

void ElementNames::forget(int32_t id) {
    const auto found = namesById.find(id);
    if (found == namesById.end()) {
        return;
    }
    idsByName.erase(found->second);
    namesById.erase(found);
}

} // namespace Vorel
