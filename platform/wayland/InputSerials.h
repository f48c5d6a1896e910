#pragma once

#include <cstdint>

struct wl_surface;

// The seat's input serials: the latest one of any pointer enter, button,
// touch down, key or keyboard enter (what a selection request needs), and
// the press a drag may start from (the first button press while no touch
// press is held, or the first touch down while no button is down).
class InputSerials {
public:
    uint32_t lastInput() const { return lastInput_; }
    // 0: no press a drag could start from.
    uint32_t press() const { return press_; }
    wl_surface* pressSurface() const { return pressSurface_; }
    // The touch point whose down is the press; -1 when the press is a button's.
    int32_t touchPressId() const { return touchPressId_; }
    int32_t buttonsDown() const { return buttonsDown_; }

    // A pointer enter, key or keyboard enter.
    void noteInput(uint32_t serial) { lastInput_ = serial; }
    void buttonPressed(uint32_t serial, wl_surface* surface);
    void buttonReleased(uint32_t serial);
    void touchDown(int32_t id, uint32_t serial, wl_surface* surface);
    void touchUp(int32_t id);
    // Every button counts as released: the pointer left during a press or
    // went away.
    void pointerLost();
    // Every touch point is gone: cancelled or the device went away.
    void touchLost();
    // A drag started from the press: its buttons, or its touch point, are
    // the compositor's from now on, and no release or up may come for them.
    void pressTakenByDrag();
    void clear() { *this = InputSerials{}; }

private:
    void dropPressUnlessTouch();
    void dropPressUnlessButtons();

    uint32_t lastInput_ = 0;
    uint32_t press_ = 0;
    wl_surface* pressSurface_ = nullptr;
    int32_t touchPressId_ = -1;
    int32_t buttonsDown_ = 0;
};
