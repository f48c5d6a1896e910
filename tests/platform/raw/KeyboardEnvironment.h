#pragma once

#include <string>
#include <vector>

namespace TeskTest {

// Chooses the keyboard layout (XKB_DEFAULT_LAYOUT, XKB_DEFAULT_VARIANT)
// and the locale (LC_ALL) a raw keyboard made in its lifetime reads, and
// puts the previous values back.
class KeyboardEnvironment {
public:
    KeyboardEnvironment(const char* layout, const char* variant, const char* locale);
    ~KeyboardEnvironment();
    KeyboardEnvironment(const KeyboardEnvironment&) = delete;
    KeyboardEnvironment& operator=(const KeyboardEnvironment&) = delete;

private:
    struct Saved {
        std::string name;
        bool had;
        std::string value;
    };
    void set(const char* name, const char* value);

    std::vector<Saved> saved;
};

} // namespace TeskTest
