#pragma once

#include "tests/support/wayland/InputEvents.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_seat;
struct wl_surface;
struct zwp_text_input_manager_v3;
struct zwp_text_input_v3;

namespace TeskTest {

// A text input (text-input-v3) of one window. It is enabled whenever the
// compositor says the window has text focus, which is what makes the seat's
// input method active; it records what the input method sends.
class InputTextRecorder {
public:
    InputTextRecorder(wl_display* display, zwp_text_input_manager_v3* manager, wl_seat* seat);
    ~InputTextRecorder();
    InputTextRecorder(const InputTextRecorder&) = delete;
    InputTextRecorder& operator=(const InputTextRecorder&) = delete;

    bool enabled() const { return enabled_; }
    // Preedit as of the last done event.
    const PreeditText& preedit() const { return preedit_; }
    const std::vector<std::string>& commits() const { return commits_; }
    const std::vector<SurroundingDeletion>& deletions() const { return deletions_; }

private:
    // State the input method sends, applied together on done.
    struct Pending {
        PreeditText preedit;
        std::optional<std::string> commit;
        std::optional<SurroundingDeletion> deletion;
    };

    static void onEnter(void*, zwp_text_input_v3*, wl_surface*);
    static void onLeave(void*, zwp_text_input_v3*, wl_surface*);
    static void onPreeditString(void*, zwp_text_input_v3*, const char*, int32_t, int32_t);
    static void onCommitString(void*, zwp_text_input_v3*, const char*);
    static void onDeleteSurroundingText(void*, zwp_text_input_v3*, uint32_t, uint32_t);
    static void onDone(void*, zwp_text_input_v3*, uint32_t);
    void setEnabled(bool enabled);

    wl_display* display_;
    zwp_text_input_v3* textInput_;
    bool enabled_ = false;
    Pending pending_;
    PreeditText preedit_;
    std::vector<std::string> commits_;
    std::vector<SurroundingDeletion> deletions_;
};

} // namespace TeskTest
