#pragma once

#include "tests/support/wayland/InputEvents.h"

#include <cstdint>
#include <string>
#include <vector>

struct wl_seat;
struct wl_keyboard;
struct wl_surface;
struct wl_array;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace TeskTest {

// The seat's keyboard as one window sees it: focus, and each key with the
// keysym and modifiers it has under the keymap the compositor sent.
class InputKeyboardRecorder {
public:
    InputKeyboardRecorder();
    ~InputKeyboardRecorder();
    InputKeyboardRecorder(const InputKeyboardRecorder&) = delete;
    InputKeyboardRecorder& operator=(const InputKeyboardRecorder&) = delete;

    // Takes or releases the seat's keyboard as the capability comes and goes.
    void setAvailable(wl_seat* seat, bool available);
    bool available() const { return keyboard_ != nullptr; }

    bool focused() const { return focused_; }
    const std::vector<KeyEvent>& keys() const { return keys_; }
    // Concatenated text of all key presses.
    std::string typedText() const;
    // Effective modifiers now (names as in KeyEvent).
    std::vector<std::string> modifiers() const;

private:
    static void onKeymap(void*, wl_keyboard*, uint32_t, int32_t, uint32_t);
    static void onEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*);
    static void onLeave(void*, wl_keyboard*, uint32_t, wl_surface*);
    static void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t);
    static void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    static void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t);
    void loadKeymap(int32_t fd, uint32_t size);
    void recordKey(uint32_t key, bool pressed);
    void release();
    void dropKeymap();

    wl_keyboard* keyboard_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    bool focused_ = false;
    std::vector<KeyEvent> keys_;
};

} // namespace TeskTest
