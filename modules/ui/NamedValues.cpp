/*
 * Looks a word up by walking the list in order and gives an empty optional when nothing matches.
 */
#include "modules/ui/NamedValues.h"

namespace Module::UserInterfaceInternal {

std::optional<int32_t> namedValue(std::string_view text, std::initializer_list<NamedValue> names) {
    for (const NamedValue& named : names) {
        if (named.name == text) {
            return named.value;
        }
    }
    return std::nullopt;
}

} // namespace Module::UserInterfaceInternal
