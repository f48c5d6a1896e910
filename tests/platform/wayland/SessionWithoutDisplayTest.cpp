// The session and its clients where no compositor can be reached.
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <climits>
#include <memory>

namespace {

class SessionWithoutDisplay : public ::testing::Test {
protected:
    // The members are initialized before this body runs, so the session already exists when the
    // variable is set. That is enough because the display is looked up on connecting.
    SessionWithoutDisplay() { setenv("WAYLAND_DISPLAY", "tesk-no-such-display", 1); }
    ~SessionWithoutDisplay() override { close(wake_); }

    std::shared_ptr<WaylandSession> session_ = std::make_shared<WaylandSession>();
    int wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
};

// Rounding up keeps a wait from ending early: 0.0015 s is 1.5 ms and becomes 2. Negative times
// become 0, since poll takes a negative timeout as no limit, which is kept for an absent value.
// 1e12 s would overflow an int and is cut to INT_MAX.
TEST_F(SessionWithoutDisplay, PollTimeoutsRoundUpToMillisecondsAndNoneWaitsWithoutLimit) {
    const struct {
        std::optional<double> seconds;
        int ms;
    } cases[] = {
        {0.0015, 2}, {0.0, 0}, {std::nullopt, -1}, {1.0, 1000}, {-3.0, 0}, {1e12, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WaylandSession::pollTimeoutMs(c.seconds), c.ms) << c.seconds.value_or(-1);
    }
}

TEST_F(SessionWithoutDisplay, TheWaitWatchesOnlyTheWakeDescriptor) {
    EXPECT_FALSE(session_->waitForEvents(wake_, 0.0));
    const uint64_t one = 1;
    ASSERT_EQ(write(wake_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    // Returns although no limit was given, and leaves the draining to the caller.
    EXPECT_FALSE(session_->waitForEvents(wake_, std::nullopt));
    uint64_t count = 0;
    EXPECT_EQ(read(wake_, &count, sizeof count), static_cast<ssize_t>(sizeof count));
    // The count is still 1, so the wait only watched the descriptor and did not read it.
    EXPECT_EQ(count, 1u);
    session_->pump();
}

TEST_F(SessionWithoutDisplay, ConnectingFailsAndEveryRoleSaysWhy) {
    EXPECT_FALSE(session_->connect());
    WaylandClient headless(session_);
    EXPECT_FALSE(headless.initialize_headless());
    EXPECT_EQ(headless.last_error(), "Failed to connect to Wayland display");
    EXPECT_EQ(headless.get_display(), nullptr);

    WaylandClient bar(session_);
    EXPECT_FALSE(bar.initialize());
    EXPECT_EQ(bar.last_error(), "Failed to connect to Wayland display");
    WaylandClient window(session_);
    EXPECT_FALSE(window.initialize_xdg_window(300, 200, "t", "a", ""));
    EXPECT_EQ(window.last_error(), "Failed to connect to Wayland display");
    WaylandClient lock(session_);
    EXPECT_FALSE(lock.initialize_lock_surface(""));
    // The lock role reports a text of its own, unlike the other roles.
    EXPECT_EQ(lock.last_error(), "Wayland is unavailable");

    // Recognizable values that a failed capture must leave as they are.
    std::vector<uint8_t> rgba{1, 2, 3};
    int width = 7;
    int height = 8;
    EXPECT_FALSE(bar.capture_output_rgba(rgba, width, height, "", false));
    EXPECT_EQ(rgba, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(width, 7);
}

TEST_F(SessionWithoutDisplay, ClientIdsCountUpAndAreNeverReused) {
    // Attaching no client gives 0, which is not an id, and uses none up: the first client still
    // gets 1.
    EXPECT_EQ(session_->attach(nullptr), 0u);
    auto first = std::make_unique<WaylandClient>(session_);
    WaylandClient second(session_);
    EXPECT_EQ(first->client_id(), 1u);
    EXPECT_EQ(second.client_id(), 2u);
    // Destroying a client takes it out of the registry, yet its id 1 stays spent and the third
    // client gets 3.
    first.reset();
    EXPECT_EQ(session_->registry().client(1), nullptr);
    EXPECT_EQ(session_->registry().client(2), &second);
    WaylandClient third(session_);
    EXPECT_EQ(third.client_id(), 3u);
}

// The count starts at 1 again because the new session has a registry of its own. With no outputs,
// even index 0 cannot be selected.
TEST_F(SessionWithoutDisplay, AClientWithoutASessionMakesItsOwn) {
    WaylandClient alone;
    ASSERT_NE(alone.session(), nullptr);
    EXPECT_EQ(alone.client_id(), 1u);
    EXPECT_EQ(alone.get_available_displays(), std::vector<std::string>{});
    EXPECT_FALSE(alone.select_display("0"));
}

TEST_F(SessionWithoutDisplay, TheScaleReportOfAFreshSurface) {
    WaylandClient client(session_);
    // Compared as a whole, so a change to the wording, the order or the six decimals shows up
    // here.
    EXPECT_EQ(client.get_scale_status(), "Scale Status:\n"
                                         "  Current buffer_scale: 1\n"
                                         "  Current fractional_scale: 1.000000\n"
                                         "  Scale detected: no\n"
                                         "  Scale detection complete: no\n");
}

} // namespace
