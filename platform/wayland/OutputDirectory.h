#pragma once

#include "platform/wayland/WaylandOutputInfo.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Looking outputs up by a display text, and the reports made from a list.
class OutputDirectory {
public:
    using Outputs = std::vector<WaylandOutputInfo>;

    // The index of the output a display text names: exact name, exact
    // description, name containment, description containment, then a
    // leading decimal index; nothing when no pass matches.
    static std::optional<std::size_t> find(const Outputs& outputs, const std::string& display);
    // One "name (description)" label per output.
    static std::vector<std::string> labels(const Outputs& outputs);
    // One property map per output; keys of values not received are left out.
    static std::vector<std::map<std::string, std::string>> properties(const Outputs& outputs);
};
