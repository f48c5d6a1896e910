#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Vorel {

// The names of a UI's elements. A name finds at most one element and an
// element holds at most one name; both directions are kept, so naming,
// renaming and forgetting an element cost one lookup each way.
class ElementNames {
public:
    // The id registered under the name, or -1.
    int32_t find(const std::string& name) const;
    // Gives the name to the id: the id loses its previous name and the
    // element that had the name loses it.
    void assign(int32_t id, const std::string& name);
    // Drops the id's name, if it has one.
    void forget(int32_t id);

private:
    std::unordered_map<std::string, int32_t> idsByName;
    std::unordered_map<int32_t, std::string> namesById;
};

} // namespace Vorel
