#pragma once

#include "tests/support/wayland/InputKeyboardRecorder.h"
#include "tests/support/wayland/InputPointerRecorder.h"
#include "tests/support/wayland/InputTextRecorder.h"
#include "tests/support/wayland/TestToplevel.h"

#include <cstdint>
#include <memory>

struct wl_registry;
struct wl_seat;
struct zwp_text_input_manager_v3;

namespace TeskTest {

// Records the pointer, keyboard and text-input events a TestToplevel
// receives, on the window's own connection. The seat's pointer and keyboard
// are taken when the seat announces them (sway does only once a virtual
// device exists). Events arrive while the window's connection is
// dispatched: wait for them with waitFor.
// Make it before the window is mapped: sway 1.7 tells a text input about
// keyboard focus only when the focus changes, so a text input made after
// the window got focus never becomes active.
class InputRecorder {
public:
    explicit InputRecorder(TestToplevel& window);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Dispatches the window's events until the predicate holds; false on
    // timeout.
    template <class Predicate>
    bool waitFor(Predicate done, int timeoutMs = 30000) {
        return window_.dispatchUntil(done, timeoutMs);
    }

    const InputPointerRecorder& pointer() const { return pointer_; }
    const InputKeyboardRecorder& keyboard() const { return keyboard_; }
    const InputTextRecorder& text() const { return *text_; }

private:
    static void onGlobal(void*, wl_registry*, uint32_t, const char*, uint32_t);
    static void onGlobalRemove(void*, wl_registry*, uint32_t);
    static void onCapabilities(void*, wl_seat*, uint32_t);
    static void onName(void*, wl_seat*, const char*);
    void release();

    TestToplevel& window_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwp_text_input_manager_v3* textInputManager_ = nullptr;
    InputPointerRecorder pointer_;
    InputKeyboardRecorder keyboard_;
    std::unique_ptr<InputTextRecorder> text_;
};

} // namespace TeskTest
