#pragma once

#include <cstdint>
#include <vector>

struct wl_seat;
struct wl_surface;
struct wl_touch;

namespace TeskTest {

struct TouchEvent {
    enum class Kind { Down, Motion, Up, Cancel };
    Kind kind = Kind::Down;
    int32_t id = 0;
    double x = 0; // surface-local; 0 for up and cancel
    double y = 0;
    bool operator==(const TouchEvent&) const = default;
};

// The seat's touch device as a client sees it, event by event.
class InputTouchRecorder {
public:
    InputTouchRecorder() = default;
    ~InputTouchRecorder();
    InputTouchRecorder(const InputTouchRecorder&) = delete;
    InputTouchRecorder& operator=(const InputTouchRecorder&) = delete;

    // Takes or releases the seat's touch device as the capability comes and goes.
    void setAvailable(wl_seat* seat, bool available);
    bool available() const { return touch_ != nullptr; }
    const std::vector<TouchEvent>& events() const { return events_; }
    // The surface of the last down.
    wl_surface* surface() const { return surface_; }

private:
    static void onDown(void*, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t, int32_t, int32_t);
    static void onUp(void*, wl_touch*, uint32_t, uint32_t, int32_t);
    static void onMotion(void*, wl_touch*, uint32_t, int32_t, int32_t, int32_t);
    static void onCancel(void*, wl_touch*);

    wl_touch* touch_ = nullptr;
    wl_surface* surface_ = nullptr;
    std::vector<TouchEvent> events_;
};

} // namespace TeskTest
