#pragma once

#include "tests/support/wayland/InputEvents.h"

#include <cstdint>
#include <optional>
#include <vector>

struct wl_seat;
struct wl_pointer;
struct wl_surface;

namespace TeskTest {

// The seat's pointer as one window sees it: positions, buttons and scroll
// frames, in order.
class InputPointerRecorder {
public:
    InputPointerRecorder() = default;
    ~InputPointerRecorder();
    InputPointerRecorder(const InputPointerRecorder&) = delete;
    InputPointerRecorder& operator=(const InputPointerRecorder&) = delete;

    // Takes or releases the seat's pointer as the capability comes and goes.
    void setAvailable(wl_seat* seat, bool available);
    bool available() const { return pointer_ != nullptr; }

    bool inside() const { return inside_; }
    // Enter and motion positions (surface-local).
    const std::vector<PointerPosition>& positions() const { return positions_; }
    std::optional<PointerPosition> lastPosition() const;
    const std::vector<ButtonEvent>& buttons() const { return buttons_; }
    const std::vector<ScrollEvent>& scrolls() const { return scrolls_; }

private:
    struct PendingAxis {
        bool moved = false;
        double value = 0;
        int32_t discrete = 0;
    };

    static void onEnter(void*, wl_pointer*, uint32_t, wl_surface*, int32_t, int32_t);
    static void onLeave(void*, wl_pointer*, uint32_t, wl_surface*);
    static void onMotion(void*, wl_pointer*, uint32_t, int32_t, int32_t);
    static void onButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t);
    static void onAxis(void*, wl_pointer*, uint32_t, uint32_t, int32_t);
    static void onFrame(void*, wl_pointer*);
    static void onAxisSource(void*, wl_pointer*, uint32_t);
    static void onAxisStop(void*, wl_pointer*, uint32_t, uint32_t);
    static void onAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t);
    PendingAxis* pendingAxis(uint32_t axis);
    void release();

    wl_pointer* pointer_ = nullptr;
    bool inside_ = false;
    std::vector<PointerPosition> positions_;
    std::vector<ButtonEvent> buttons_;
    // Axis events gather until the frame that ends them.
    PendingAxis pendingAxes_[2];
    uint32_t pendingSource_ = 0;
    std::vector<ScrollEvent> scrolls_;
};

} // namespace TeskTest
