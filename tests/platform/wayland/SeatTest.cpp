// The seat against the test compositor: its devices follow the
// capabilities, and input leaves the serials that requests need.
#include "WaylandFixture.h"

#include <wayland-client.h>

namespace TeskTest {
namespace {

class Seat : public WaylandFixture {
protected:
    // A bar at the top, shown, with the pointer over its middle.
    std::unique_ptr<WaylandClient> pointedBar() {
        auto bar = makeLayer("top", 0, 40);
        present(*bar);
        // The pointer can enter the bar only once it is mapped, so the move has to wait for that.
        control().waitFor("mapped role=layer");
        control().run("pointer move 640 20");
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that has a result. A failure is recorded, and the test goes on with the bar.
        EXPECT_TRUE(pumpUntil([&] { return session_->seat().pointerFocus == bar->client_id(); }));
        return bar;
    }
    // Looked up again at each call, so the conditions passed to pumpUntil see the values left by
    // the latest events.
    const InputSerials& serials() const { return session_->seat().serials(); }
};

TEST_F(Seat, DevicesFollowTheAnnouncedCapabilities) {
    ASSERT_TRUE(session_->connect());
    WaylandSeat& seat = session_->seat();
    uint32_t announced = 0;
    seat.onCapabilities = [&](uint32_t capabilities) { announced = capabilities; };
    // Waits on the seat itself and not on `announced`, since the first announcement may have come
    // before the callback was set. The value is a bit set: pointer 1, keyboard 2, touch 4,
    // together 7.
    ASSERT_TRUE(pumpUntil([&] { return seat.capabilities() == 7; }));
    EXPECT_NE(seat.pointer(), nullptr);
    EXPECT_NE(seat.keyboard(), nullptr);
    EXPECT_NE(seat.touch(), nullptr);
    const struct {
        const char* command;
        uint32_t capabilities;
    } cases[] = {
        {"seat capabilities keyboard", 2},
        {"seat capabilities pointer touch", 5},
        {"seat capabilities none", 0},
        {"seat capabilities pointer keyboard touch", 7},
    };
    // Each case differs from the state before it, 7 to 2 to 5 to 0 to 7, so the wait cannot be
    // satisfied by an old announcement.
    for (const auto& c : cases) {
        control().run(c.command);
        ASSERT_TRUE(pumpUntil([&] { return announced == c.capabilities; })) << c.command;
        EXPECT_EQ(seat.capabilities(), c.capabilities);
        // A device must exist exactly while its bit is set. With 5 the pointer and touch are there
        // and the keyboard is gone.
        EXPECT_EQ(seat.pointer() != nullptr, (c.capabilities & 1) != 0) << c.command;
        EXPECT_EQ(seat.keyboard() != nullptr, (c.capabilities & 2) != 0) << c.command;
        EXPECT_EQ(seat.touch() != nullptr, (c.capabilities & 4) != 0) << c.command;
    }
}

TEST_F(Seat, AButtonPressIsThePressUntilItsRelease) {
    auto bar = pointedBar();
    // Entering a surface already carries a serial, so there is a last input before any button is
    // pressed.
    const uint32_t entered = serials().lastInput();
    EXPECT_NE(entered, 0u);
    control().run("pointer button left press");
    ASSERT_TRUE(pumpUntil([&] { return serials().buttonsDown() == 1; }));
    // The press brings a newer serial than the entry did, and it is both the current press and the
    // last input.
    EXPECT_GT(serials().press(), entered);
    EXPECT_EQ(serials().press(), serials().lastInput());
    EXPECT_EQ(serials().pressSurface(), bar->surface());
    control().run("pointer button left release");
    ASSERT_TRUE(pumpUntil([&] { return serials().buttonsDown() == 0; }));
    // The release clears the press and its surface, while the last input serial stays available
    // through the session.
    EXPECT_EQ(serials().press(), 0u);
    EXPECT_EQ(serials().pressSurface(), nullptr);
    EXPECT_EQ(session_->lastInputSerial(), serials().lastInput());
}

TEST_F(Seat, LeavingDuringAPressOrLosingThePointerEndsThePress) {
    auto bar = pointedBar();
    // 640,400 is far below the 40-pixel bar, so the first ending leaves the surface with the
    // button held. The second takes the pointer away from the seat altogether.
    for (const char* ending : {"pointer move 640 400", "seat capabilities keyboard touch"}) {
        // Undoes what the previous ending may have removed, so that each round begins with a
        // pointer on the bar.
        control().run("seat capabilities pointer keyboard touch");
        control().run("pointer move 640 20");
        ASSERT_TRUE(pumpUntil([&] { return session_->seat().pointerFocus == bar->client_id(); }));
        control().run("pointer button left press");
        ASSERT_TRUE(pumpUntil([&] { return serials().press() != 0; })) << ending;
        control().run(ending);
        ASSERT_TRUE(pumpUntil([&] { return serials().press() == 0; })) << ending;
        EXPECT_EQ(serials().buttonsDown(), 0) << ending;
        EXPECT_EQ(session_->seat().pointerFocus, 0u) << ending;
        // The button is still down in the compositor, though not for the client. Without this
        // release the next round's press would not be a fresh one.
        control().run("pointer button left release");
    }
}

TEST_F(Seat, ATouchPointIsThePressUntilItGoesUpOrIsCancelled) {
    auto bar = pointedBar();
    WaylandSeat& seat = session_->seat();
    for (const char* ending : {"touch up 3", "touch cancel"}) {
        // Touch point 3 lands at 100,10, inside the bar. An id other than 0 shows that the real id
        // is kept, not just that a touch exists.
        control().run("touch down 3 100 10");
        ASSERT_TRUE(pumpUntil([&] { return serials().touchPressId() == 3; })) << ending;
        EXPECT_EQ(serials().press(), serials().lastInput());
        EXPECT_EQ(serials().pressSurface(), bar->surface());
        // Each active point is mapped to the client it went down on; the map must be empty again
        // once the point has ended.
        EXPECT_EQ(seat.touches.at(3), bar->client_id());
        control().run(ending);
        // -1 stands for no touch press, because 0 is a valid touch id.
        ASSERT_TRUE(pumpUntil([&] { return serials().touchPressId() == -1; })) << ending;
        EXPECT_EQ(serials().press(), 0u);
        EXPECT_TRUE(seat.touches.empty());
    }
}

TEST_F(Seat, KeysGoToTheFocusedWindowAndLeaveTheirSerial) {
    auto window = makeClient();
    ASSERT_TRUE(window->initialize_xdg_window(300, 200, "", "org.tesk.keys", ""));
    ASSERT_TRUE(pumpUntil([&] { return window->configured(); }));
    present(*window);
    ASSERT_TRUE(control().waitFor("mapped app_id=org.tesk.keys"));
    control().run("window app_id=org.tesk.keys focus");
    ASSERT_TRUE(pumpUntil([&] { return session_->seat().keyboardFocus == window->client_id(); }));
    // Gaining the keyboard focus leaves a serial, which the key below has to exceed.
    const uint32_t entered = serials().lastInput();
    EXPECT_NE(entered, 0u);
    control().run("key tap a");
    ASSERT_TRUE(pumpUntil([&] { return serials().lastInput() > entered; }));
    // A key counts as input but not as a press, which is kept for buttons and touch points.
    EXPECT_EQ(serials().press(), 0u);
    // A window that goes away takes its focus with it.
    window.reset();
    // Checked without pumping events, so the focus has to be cleared while the client is destroyed
    // and not by a later leave event.
    EXPECT_EQ(session_->seat().keyboardFocus, 0u);
}

} // namespace
} // namespace TeskTest
