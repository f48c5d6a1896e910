#pragma once

// Applying optional settings through the C calls (process thread): an unset
// setting makes no call, and the calls' results are not wanted.

#include "modules/ui/UiNativeCalls.h"

#include <cstdint>
#include <optional>

namespace Module::UserInterfaceInternal {

template <typename Value, typename Apply>
void whenSet(const std::optional<Value>& setting, Apply apply) {
    if (setting) {
        apply(*setting);
    }
}

// The setter with the window, the element and the setting.
template <typename Value, typename Setter>
void callWhenSet(const std::optional<Value>& setting, uint32_t window, int32_t element,
                 Setter setter) {
    whenSet(setting, [&](const Value& value) { (uiNative().*setter)(window, element, value); });
}

} // namespace Module::UserInterfaceInternal
