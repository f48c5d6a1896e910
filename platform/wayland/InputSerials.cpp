/*
 * Keeps one press as the possible start of a drag, owned either by the buttons or by one touch
 * point. A press made while another is held doesn't replace it.
 */
#include "platform/wayland/InputSerials.h"

void InputSerials::buttonPressed(uint32_t serial, wl_surface* surface) {
    lastInput_ = serial;
    if (touchPressId_ < 0 && buttonsDown_ == 0) {
        press_ = serial;
        pressSurface_ = surface;
    }
    ++buttonsDown_;
}

void InputSerials::buttonReleased(uint32_t serial) {
    lastInput_ = serial;
    // A release can follow pointerLost, which already zeroed the count; it must not go negative.
    if (buttonsDown_ > 0) {
        --buttonsDown_;
    }
    // The press outlives the button that made it: with two held, it ends when the last is lifted.
    if (buttonsDown_ == 0) {
        dropPressUnlessTouch();
    }
}

void InputSerials::touchDown(int32_t id, uint32_t serial, wl_surface* surface) {
    lastInput_ = serial;
    if (touchPressId_ < 0 && buttonsDown_ == 0) {
        touchPressId_ = id;
        press_ = serial;
        pressSurface_ = surface;
    }
}

void InputSerials::touchUp(int32_t id) {
    if (id == touchPressId_) {
        touchPressId_ = -1;
        press_ = 0;
        pressSurface_ = nullptr;
    }
}

void InputSerials::pointerLost() {
    buttonsDown_ = 0;
    dropPressUnlessTouch();
}

void InputSerials::touchLost() {
    touchPressId_ = -1;
    dropPressUnlessButtons();
}

void InputSerials::pressTakenByDrag() {
    // Resets just the side that owned the press, so buttons held beside a touch drag stay counted.
    if (touchPressId_ >= 0) {
        touchPressId_ = -1;
    } else {
        buttonsDown_ = 0;
    }
    press_ = 0;
    pressSurface_ = nullptr;
}

void InputSerials::dropPressUnlessTouch() {
    if (touchPressId_ < 0) {
        press_ = 0;
        pressSurface_ = nullptr;
    }
}

void InputSerials::dropPressUnlessButtons() {
    if (buttonsDown_ == 0) {
        press_ = 0;
        pressSurface_ = nullptr;
    }
}
