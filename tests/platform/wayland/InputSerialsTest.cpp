/*
 * Checks which input serial and surface count as the press that a drag may start from. Each case
 * replays a list of steps on a fresh InputSerials and then compares its whole visible state: the
 * last serial seen, the press with its surface and touch id, and the number of buttons held. The
 * steps are small functions, so a case reads as a sequence of events. Last input and press are
 * kept apart: any serial moves the first, while the second stays with the press that came first.
 */
#include "platform/wayland/InputSerials.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Made-up addresses that serve as identities: the tests only compare them and never dereference
// them.
wl_surface* const bar = reinterpret_cast<wl_surface*>(0x10);
wl_surface* const panel = reinterpret_cast<wl_surface*>(0x20);

using Step = std::function<void(InputSerials&)>;

Step press(uint32_t serial, wl_surface* surface) {
    // Captures by value, because the step runs long after this function has returned.
    return [=](InputSerials& s) { s.buttonPressed(serial, surface); };
}
Step release(uint32_t serial) {
    return [=](InputSerials& s) { s.buttonReleased(serial); };
}
Step down(int32_t id, uint32_t serial, wl_surface* surface) {
    return [=](InputSerials& s) { s.touchDown(id, serial, surface); };
}
Step up(int32_t id) {
    return [=](InputSerials& s) { s.touchUp(id); };
}
const Step pointerLost = [](InputSerials& s) { s.pointerLost(); };
const Step touchLost = [](InputSerials& s) { s.touchLost(); };
const Step key9 = [](InputSerials& s) { s.noteInput(9); };
const Step dragTaken = [](InputSerials& s) { s.pressTakenByDrag(); };

TEST(InputSerials, ThePressADragMayStartFromFollowsButtonsAndTouches) {
    // With no press the serial is 0, the surface null and the touch id -1. The first press wins: a
    // button at serial 5 and then a touch at 6 leave the press at 5. When the pressing finger
    // lifts while a button is held, the button does not inherit the press, though it still counts
    // as down.
    const struct {
        const char* name;
        std::vector<Step> steps;
        uint32_t lastInput, press;
        wl_surface* surface;
        // The count never drops below zero: a release without a press leaves it at 0. A drag that
        // starts from a button press resets it, from 2 to 0 in the table, but one that starts from
        // a touch leaves a held button counted.
        int32_t touchPressId, buttonsDown;
    } cases[] = {
        {"nothing yet", {}, 0, 0, nullptr, -1, 0},
        {"button held", {press(5, bar)}, 5, 5, bar, -1, 1},
        {"button released", {press(5, bar), release(6)}, 6, 0, nullptr, -1, 0},
        {"second button keeps the first press", {press(5, bar), press(7, bar)}, 7, 5, bar, -1, 2},
        {"one of two buttons up", {press(5, bar), press(7, bar), release(8)}, 8, 5, bar, -1, 1},
        {"release without press", {release(3)}, 3, 0, nullptr, -1, 0},
        {"touch down", {down(3, 4, panel)}, 4, 4, panel, 3, 0},
        {"touch while a button is held", {press(5, bar), down(3, 6, panel)}, 6, 5, bar, -1, 1},
        {"button while a touch is held", {down(3, 4, panel), press(5, bar)}, 5, 4, panel, 3, 1},
        {"button up keeps the touch press",
         {down(3, 4, panel), press(5, bar), release(6)}, 6, 4, panel, 3, 0},
        {"other finger up", {down(3, 4, panel), down(1, 5, panel), up(1)}, 5, 4, panel, 3, 0},
        {"pressing finger up", {down(3, 4, panel), up(3)}, 4, 0, nullptr, -1, 0},
        {"touch up while a button is held",
         {down(3, 4, panel), press(5, bar), up(3)}, 5, 0, nullptr, -1, 1},
        {"pointer lost", {press(5, bar), pointerLost}, 5, 0, nullptr, -1, 0},
        {"pointer lost during a touch press",
         {down(3, 4, panel), press(5, bar), pointerLost}, 5, 4, panel, 3, 0},
        {"touch lost", {down(3, 4, panel), touchLost}, 4, 0, nullptr, -1, 0},
        {"touch lost while a button is held",
         {press(5, bar), down(3, 6, panel), touchLost}, 6, 5, bar, -1, 1},
        {"a key is input but no press", {key9}, 9, 0, nullptr, -1, 0},
        {"a drag takes the buttons", {press(5, bar), press(7, bar), dragTaken}, 7, 0, nullptr, -1, 0},
        {"a drag takes the touch point",
         {down(3, 4, panel), press(5, bar), dragTaken}, 5, 0, nullptr, -1, 1},
    };
    for (const auto& c : cases) {
        // A new object for each case, so no press or count carries over from the one before.
        InputSerials serials;
        for (const auto& step : c.steps) {
            step(serials);
        }
        EXPECT_EQ(serials.lastInput(), c.lastInput) << c.name;
        EXPECT_EQ(serials.press(), c.press) << c.name;
        EXPECT_EQ(serials.pressSurface(), c.surface) << c.name;
        EXPECT_EQ(serials.touchPressId(), c.touchPressId) << c.name;
        EXPECT_EQ(serials.buttonsDown(), c.buttonsDown) << c.name;
    }
}

} // namespace
