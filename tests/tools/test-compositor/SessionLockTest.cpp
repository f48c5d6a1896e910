// A screen locker locks every output, gets input, and unlocks.
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestSessionLock.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>
#include <optional>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace TeskTest {
namespace {

// Runs locker clients against a compositor with two outputs and follows the session through
// locked, abandoned and unlocked. Most tests start with lockAndShow, which returns once both the
// control socket and the client agree that the lock holds. After that the compositor's side is
// checked by queries and pixels, and the client's side by the events the locker recorded. A fatal
// assertion leaves only the helper it stands in, so callers wrap lockAndShow in
// ASSERT_NO_FATAL_FAILURE to stop as well.
constexpr uint32_t lockColour = 0xff400000;
// Both colours carry an opaque alpha byte; pixel() reports colour without alpha, so comparisons
// mask with 0xffffff.
constexpr uint32_t windowColour = 0xff336699;

// HEADLESS-1 1280x720 at scale 1, HEADLESS-2 1920x1080 at scale 2 to its
// right, and a window on the first.
class SessionLockTest : public ::testing::Test {
protected:
    SessionLockTest() {
        compositor_.exportEnvironment();
        control_.run("output set HEADLESS-2 scale 2");
        // The optional delays the window until the environment is exported; a plain member would
        // connect before the constructor's body runs.
        window_.emplace();
        window_->fillWithShm(windowColour);
    }

    // The lock surfaces are filled before either wait, since the compositor confirms a lock only
    // once the session's content is off the outputs.
    void lockAndShow(TestSessionLock& locker) {
        locker.lock();
        locker.fill(lockColour);
        ASSERT_TRUE(control_.waitFor("locked"));
        ASSERT_TRUE(locker.dispatchUntil([&] { return locker.locked(); }));
    }

    // The outer braces initialise the member and the inner ones the options. It stands before
    // control_ and window_ because the first refers to it and the second must be gone before it.
    HeadlessCompositor compositor_{{.secondOutput = true}};
    CompositorControl& control_ = compositor_.control();
    std::optional<TestToplevel> window_;
};

TEST_F(SessionLockTest, EachOutputGetsALockSurfaceOfItsLogicalSize) {
    TestSessionLock locker;
    ASSERT_NO_FATAL_FAILURE(lockAndShow(locker));
    ASSERT_EQ(locker.surfaces().size(), 2u);
    EXPECT_EQ(locker.surfaces()[0]->output, "HEADLESS-1");
    EXPECT_EQ(locker.surfaces()[0]->width, 1280);
    EXPECT_EQ(locker.surfaces()[0]->height, 720);
    EXPECT_EQ(locker.surfaces()[1]->output, "HEADLESS-2");
    // The logical size is the mode divided by the scale: 1920 / 2 = 960 and 1080 / 2 = 540.
    EXPECT_EQ(locker.surfaces()[1]->width, 960);
    EXPECT_EQ(locker.surfaces()[1]->height, 540);
    const auto lock = control_.run("lock");
    EXPECT_EQ(lock.text("state"), "locked");
    EXPECT_EQ(lock.integer("surfaces"), 2);
    // Only the lock shows: the window under it is hidden.
    EXPECT_EQ(control_.pixel(640, 360), lockColour & 0xffffff);
    // Here pixel coordinates count the output's real pixels: 1900, 1000 would lie outside its
    // logical 960x540.
    EXPECT_EQ(control_.pixel(1900, 1000, "HEADLESS-2"), lockColour & 0xffffff);
}

TEST_F(SessionLockTest, TouchAndKeysGoToTheLockAndUnlockingGivesTheDesktopBack) {
    TestSessionLock locker;
    ASSERT_NO_FATAL_FAILURE(lockAndShow(locker));
    ASSERT_TRUE(control_.waitFor("focused role=lock"));
    // Focusing a window is refused while the lock holds; ask returns the reply with its status, so
    // the refusal can be checked.
    EXPECT_FALSE(control_.ask("window role=toplevel focus").ok());

    control_.run("touch down 3 100 50");
    control_.run("touch move 3 110.5 60");
    control_.run("touch up 3");
    // HEADLESS-2 starts at x = 1280, so this point is 10, 20 on its lock surface.
    control_.run("touch down 4 1290 20");
    control_.run("touch cancel");
    control_.run("key tap x");
    const auto& touch = locker.touch();
    // Five touch events, one for each touch command, and two key events for the press and release
    // of the tap.
    ASSERT_TRUE(locker.dispatchUntil([&] {
        return touch.events().size() == 5 && locker.keyboard().keys().size() == 2;
    }));
    using Kind = TouchEvent::Kind;
    EXPECT_EQ(touch.events()[0], (TouchEvent{Kind::Down, 3, 100, 50}));
    EXPECT_EQ(touch.events()[1], (TouchEvent{Kind::Motion, 3, 110.5, 60}));
    // An up event carries no position, so the recorder leaves both coordinates at 0.
    EXPECT_EQ(touch.events()[2], (TouchEvent{Kind::Up, 3, 0, 0}));
    // On the second output's surface, in its own coordinates.
    EXPECT_EQ(touch.events()[3], (TouchEvent{Kind::Down, 4, 10, 20}));
    EXPECT_EQ(touch.surface(), locker.surfaces()[1]->surface);
    EXPECT_EQ(touch.events()[4].kind, Kind::Cancel);
    EXPECT_EQ(locker.keyboard().keys()[0].keysym, XKB_KEY_x);

    locker.unlock();
    ASSERT_TRUE(control_.waitFor("unlocked"));
    // The centred window covers the middle of the first output, so its colour there shows that the
    // desktop is back.
    EXPECT_EQ(control_.pixel(640, 360), windowColour & 0xffffff);
    EXPECT_EQ(control_.run("lock").text("state"), "unlocked");
}

TEST_F(SessionLockTest, ASecondLockerIsRefusedWhileOneHoldsTheLock) {
    TestSessionLock first;
    ASSERT_NO_FATAL_FAILURE(lockAndShow(first));
    TestSessionLock second;
    second.lock();
    // The refusal reaches the second client as a finished event, and the first lock stays as it
    // was.
    EXPECT_TRUE(second.dispatchUntil([&] { return second.finished(); }));
    EXPECT_EQ(control_.run("lock").text("state"), "locked");
}

TEST_F(SessionLockTest, ADeadLockerLeavesTheSessionLockedUntilANewOneUnlocks) {
    // Held by pointer so that the locker can be destroyed in mid-test without having unlocked.
    auto locker = std::make_unique<TestSessionLock>();
    ASSERT_NO_FATAL_FAILURE(lockAndShow(*locker));
    locker.reset();
    ASSERT_TRUE(control_.waitFor("gone role=lock"));
    const auto lock = control_.run("lock");
    EXPECT_EQ(lock.text("state"), "locked");
    // Id 0 stands for no locker: the lock outlives the client that asked for it.
    EXPECT_EQ(lock.integer("locker"), 0);
    // With the lock surface gone the output turns black; the window must not show through.
    EXPECT_EQ(control_.pixel(640, 360), 0x000000u);

    // A new client may take over an abandoned lock, unlike one whose holder is still connected,
    // and its unlock ends the lock.
    TestSessionLock next;
    ASSERT_NO_FATAL_FAILURE(lockAndShow(next));
    next.unlock();
    EXPECT_TRUE(control_.waitFor("unlocked"));
}

TEST(SessionLockLeftOutTest, AClientSeesNoLockManager) {
    // Uses its own compositor and not the fixture, because the protocol has to be left out when
    // the compositor starts.
    HeadlessCompositor compositor({.without = "ext_session_lock_manager_v1"});
    compositor.exportEnvironment();
    EXPECT_THROW(TestSessionLock(), std::runtime_error);
}

} // namespace
} // namespace TeskTest
