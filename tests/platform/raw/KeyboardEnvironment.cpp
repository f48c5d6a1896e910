/*
 * Each set records a variable's old state before overwriting it, and the destructor replays those
 * records backwards.
 */
#include "KeyboardEnvironment.h"

#include <cstdlib>

namespace TeskTest {

KeyboardEnvironment::KeyboardEnvironment(const char* layout, const char* variant,
                                         const char* locale) {
    set("XKB_DEFAULT_LAYOUT", layout);
    set("XKB_DEFAULT_VARIANT", variant);
    set("LC_ALL", locale);
}

KeyboardEnvironment::~KeyboardEnvironment() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        if (it->had) {
            setenv(it->name.c_str(), it->value.c_str(), 1);
        } else {
            unsetenv(it->name.c_str());
        }
    }
}

void KeyboardEnvironment::set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    // Copied before setenv, which may invalidate the pointer from getenv; had keeps an unset
    // variable apart from an empty one.
    saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
    setenv(name, value, 1);
}

} // namespace TeskTest
