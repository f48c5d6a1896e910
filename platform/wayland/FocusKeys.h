#pragma once

#include <cstdint>
#include <set>
#include <vector>

// The keys pressed in the keyboard-focus window since the focus came to it,
// and whether the window was last told of modifiers in effect. Only those
// keys' releases reach the window: a key already held when the focus came
// was never pressed there.
class FocusKeys {
public:
    // What a window must hear when the focus leaves it: the keys pressed in
    // it and still held, ascending, and whether its modifiers need clearing.
    struct Left {
        std::vector<uint32_t> keys;
        bool modifiers = false;
    };

    // The focus came to a window: nothing has been pressed in it yet.
    void restart();
    void press(uint32_t key);
    // True when the key had been pressed since the focus came; it is up now.
    bool release(uint32_t key);
    // The window was told this modifier state.
    void showModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    // The focus leaves the window: afterwards it holds nothing.
    Left leave();

private:
    std::set<uint32_t> pressed_;
    bool modifiersShown_ = false;
};
