#pragma once

#include <cstdint>
#include <set>

// The keys pressed in the keyboard-focus window since the focus came to it.
// Only their releases reach the window: a key already held when the focus
// came was never pressed there.
class FocusKeys {
public:
    // The focus came to a window: nothing has been pressed in it yet.
    void restart();
    void press(uint32_t key);
    // True when the key had been pressed since the focus came; it is up now.
    bool release(uint32_t key);

private:
    std::set<uint32_t> pressed_;
};
