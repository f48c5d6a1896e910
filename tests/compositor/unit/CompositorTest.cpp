/*
 * Tests the compositor's window registry and its waiting, without a display. The windows are bare
 * records, so calls on them show just the bookkeeping: keys, sizes, scales, hooks, log lines and
 * the order of destruction. Waiting is tested with an event counter in place of the main loop's
 * descriptor. Several tests call back into the compositor from a hook, or schedule a destruction,
 * to check that nested and delayed requests take effect once at most.
 */
#include "compositor/Compositor.h"

#include "assets/Assets.h"
#include "tests/support/wayland/ChannelLog.h"
#include "tests/compositor/support/WindowRecord.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A non-blocking event counter like the main loop's wake descriptor.
class WakeCounter {
public:
    // A failed eventfd leaves -1 here, so the tests that wait check the descriptor first.
    WakeCounter()
        : descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~WakeCounter() { close(descriptor); }
    WakeCounter(const WakeCounter&) = delete;
    WakeCounter& operator=(const WakeCounter&) = delete;

    void wake() const {
        const uint64_t one = 1;
        ASSERT_EQ(write(descriptor, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    // The counter's value, which the wait must leave for its caller to drain.
    uint64_t drain() const {
        // A read returns the whole count and resets it to zero. As the descriptor does not block,
        // an empty counter makes the read fail and gives 0 here.
        uint64_t value = 0;
        return read(descriptor, &value, sizeof value) == sizeof value ? value : 0;
    }

    const int descriptor;
};

// Records without renderer or output stand for windows: what the registry
// does with them needs no display.
class CompositorTest : public ::testing::Test {
protected:
    // The reference stays valid until the window is destroyed. Adding an id that is in use
    // replaces its record.
    Vorel::Window& addWindow(uint32_t id, int32_t width = 100, int32_t height = 50) {
        return TeskTest::addWindowRecord(compositor, id, width, height);
    }

    // Declared before the compositor, which is constructed with it, and so destroyed after it.
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    WakeCounter wakeCounter;
};

TEST_F(CompositorTest, WaitReturnsOnAWakeWithoutBackEndEvents) {
    ASSERT_GE(wakeCounter.descriptor, 0);
    // None of these timeouts ends soon: no limit, an infinite one and a very long one. Just the
    // wake can bring the call back in time.
    const std::optional<double> timeouts[] = {std::nullopt, std::numeric_limits<double>::infinity(),
                                              3600.0};
    for (const auto& timeout : timeouts) {
        wakeCounter.wake();
        // The result is false because a wake is not a back-end event. The count of 1 read next
        // shows that the wait left it in place, and reading it clears the way for the next round.
        EXPECT_FALSE(compositor.waitForEvents(wakeCounter.descriptor, timeout));
        EXPECT_EQ(wakeCounter.drain(), 1u);
    }
}

TEST_F(CompositorTest, WaitReturnsWhenAShortOrSpentTimeoutPasses) {
    ASSERT_GE(wakeCounter.descriptor, 0);
    // No wake is pending, so the timeout alone has to end the wait. Negative values and NaN count
    // as spent; NaN needs care because every ordering comparison with it is false.
    const double timeouts[] = {0.0, 0.0001, -5.0, std::nan("")};
    for (const double timeout : timeouts) {
        EXPECT_FALSE(compositor.waitForEvents(wakeCounter.descriptor, timeout)) << timeout;
    }
}

TEST_F(CompositorTest, UnknownWindowsAreAbsentEverywhereAndChangeNothing) {
    TeskTest::ChannelLog log("compositor");
    EXPECT_TRUE(compositor.initialize());
    EXPECT_EQ(compositor.getWindow(1), nullptr);
    EXPECT_FALSE(compositor.windowExists(1));
    // An unknown window counts as configured, unlike the other queries, which answer with false,
    // null or zero.
    EXPECT_TRUE(compositor.isWindowConfigured(1));
    EXPECT_FALSE(compositor.isRawWindow(1));
    EXPECT_EQ(compositor.getOutput(1), nullptr);
    EXPECT_EQ(compositor.getWaylandClient(1), nullptr);
    EXPECT_EQ(compositor.getWindowRefreshHz(1), 0u);
    compositor.requestFrame(1);
    compositor.presentWindow(1);
    compositor.applyConfigure(1, 10, 10);
    compositor.resizeWindow(1, 10, 10);
    compositor.updateWindowScale(1, 2, 2.0f);
    compositor.setWindowRenderingEnabled(1, false);
    compositor.destroyWindow(1);
    compositor.removeWaylandClient(1);
    EXPECT_TRUE(compositor.listWindows().empty());
    // The log holds the two lines of initialize and nothing else, so none of the calls on the
    // unknown window reported an action.
    EXPECT_EQ(log.text(), "[compositor] Initializing TeskCompositor...\n"
                          "[compositor] TeskCompositor initialized successfully\n");
}

TEST_F(CompositorTest, FirstLeasePinsTheBackendUntilTheLastOneGoes) {
    std::string error;
    auto first = compositor.reserveBackend(Tesk::OutputBackend::Wayland, error);
    auto second = compositor.reserveBackend(Tesk::OutputBackend::Wayland, error);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(compositor.reserveBackend(Tesk::OutputBackend::Raw, error), nullptr);
    EXPECT_EQ(error, "Wayland and raw windows cannot be mixed in one process");

    // The second lease still holds the back end, so the raw one is refused again. Only when that
    // lease has gone too can the process switch.
    first.reset();
    EXPECT_EQ(compositor.reserveBackend(Tesk::OutputBackend::Raw, error), nullptr);
    second.reset();
    // The string still holds the last refusal. It is emptied to show that a successful reservation
    // writes nothing into it.
    error.clear();
    EXPECT_NE(compositor.reserveBackend(Tesk::OutputBackend::Raw, error), nullptr);
    EXPECT_EQ(error, "");
}

TEST_F(CompositorTest, AKeyNamesOneWindowAndAWindowHasOneKey) {
    addWindow(1);
    addWindow(2);
    compositor.setWindowKey(1, "bar");
    // The new key replaces the old one, so "bar" no longer leads to window 1.
    compositor.setWindowKey(1, "panel");
    EXPECT_EQ(compositor.getWindowByKey("bar"), 0u);
    EXPECT_EQ(compositor.getWindowByKey("panel"), 1u);

    compositor.setWindowKey(2, "panel");
    // Window 2 has just taken "panel" over from window 1. Clearing the key of window 1 now must
    // not remove the entry that belongs to window 2.
    compositor.setWindowKey(1, "");
    // Id 0 stands for no window in the lookups, so it cannot be given a key.
    compositor.setWindowKey(0, "dock");
    EXPECT_EQ(compositor.getWindowByKey("panel"), 2u);
    EXPECT_EQ(compositor.getWindowByKey("dock"), 0u);

    // A key of a window that is gone names nothing.
    compositor.setWindowKey(9, "ghost");
    EXPECT_EQ(compositor.getWindowByKey("ghost"), 0u);
    compositor.destroyWindow(2);
    EXPECT_EQ(compositor.getWindowByKey("panel"), 0u);
}

TEST_F(CompositorTest, ConfigureReportsOnlyChangedSizes) {
    Vorel::Window& window = addWindow(3, 100, 50);
    std::vector<std::tuple<uint32_t, int32_t, int32_t>> resized;
    compositor.setWindowResizedHook(
        [&](uint32_t id, int32_t width, int32_t height) { resized.emplace_back(id, width, height); });

    // The record already has this size, so the hook is not called. Just 200x80 and 300x90 are
    // reported.
    compositor.applyConfigure(3, 100, 50);
    compositor.applyConfigure(3, 200, 80);
    compositor.resizeWindow(3, 300, 90);
    compositor.setWindowResizedHook({});
    // Without a hook the new size is still stored, as the checks of width and height show.
    compositor.applyConfigure(3, 10, 10);

    using Resize = std::tuple<uint32_t, int32_t, int32_t>;
    EXPECT_EQ(resized, (std::vector<Resize>{{3, 200, 80}, {3, 300, 90}}));
    EXPECT_EQ(window.width, 10);
    EXPECT_EQ(window.height, 10);
}

TEST_F(CompositorTest, ScaleAndRenderingChangesAreLoggedOnlyWhenTheyChangeSomething) {
    Vorel::Window& window = addWindow(4);
    TeskTest::ChannelLog log("compositor");
    // These are the values a new record starts with, so nothing is logged.
    compositor.updateWindowScale(4, 1, 1.0f);
    compositor.updateWindowScale(4, 2, 1.25f);
    compositor.updateWindowScale(4, 2, 1.25f);
    // A change of the fractional scale alone is enough for a new line, while the identical call
    // before it stays silent.
    compositor.updateWindowScale(4, 2, 2.0f);
    compositor.setWindowRenderingEnabled(4, false);
    compositor.setWindowRenderingEnabled(4, true);
    EXPECT_EQ(log.text(), "[compositor] Window 4 scale updated to 2 (buffer) and 1.25 (fractional)\n"
                          "[compositor] Window 4 scale updated to 2 (buffer) and 2 (fractional)\n"
                          "[compositor] Window 4 rendering disabled\n"
                          "[compositor] Window 4 rendering enabled\n");
    EXPECT_EQ(window.bufferScale, 2);
    EXPECT_EQ(window.fractionalScale, 2.0f);
}

TEST_F(CompositorTest, ANestedDestroyOfAWindowBeingDestroyedDoesNothing) {
    addWindow(5);
    addWindow(6);
    std::vector<std::pair<uint32_t, bool>> seen;
    compositor.windowDestroyedHook = [&](uint32_t id) {
        // What a cancelled handler may do: destroy the window again, and another one.
        compositor.destroyWindow(id);
        // The window still exists while its hook runs, even after the nested destroy, because the
        // record is removed only after the hook returns.
        seen.emplace_back(id, compositor.windowExists(id));
        compositor.destroyWindow(6);
    };
    TeskTest::ChannelLog log("compositor");
    compositor.destroyWindow(5);
    // Window 6 is destroyed inside the hook of window 5 and so finishes first: its line comes
    // before that of 5, although the hook saw 5 before 6.
    EXPECT_EQ(log.text(), "[compositor] Destroyed window 6\n[compositor] Destroyed window 5\n");
    using Seen = std::pair<uint32_t, bool>;
    EXPECT_EQ(seen, (std::vector<Seen>{{5, true}, {6, true}}));
    EXPECT_TRUE(compositor.listWindows().empty());
}

TEST_F(CompositorTest, CleanupTellsTheHookOfEveryWindowWithoutDestroyLines) {
    addWindow(1);
    addWindow(2);
    std::vector<uint32_t> gone;
    compositor.windowDestroyedHook = [&](uint32_t id) {
        gone.push_back(id);
        // The window is already on its way out, so this call must do nothing. If it started a
        // destruction of its own, a destroy line would appear in the log.
        compositor.destroyWindow(id);
    };
    TeskTest::ChannelLog log("compositor");
    compositor.cleanup();
    compositor.cleanup();
    EXPECT_EQ(log.text(), "");
    // Two cleanups and two windows give two calls, one for each window. Just the number is
    // compared, as the order is not part of the test.
    EXPECT_EQ(gone.size(), 2u);
    EXPECT_TRUE(compositor.listWindows().empty());
}

// Destructions scheduled during a delivery die with the cleanup.
TEST_F(CompositorTest, CleanupDropsScheduledDestructions) {
    addWindow(1);
    {
        // While the scope lives, destroyWindow just notes the request, as it does during a pump.
        // The inner block ends the scope before the cleanup.
        const Tesk::Compositor::DeliveryScope delivery(compositor);
        compositor.destroyWindow(1);
    }
    std::vector<uint32_t> gone;
    compositor.windowDestroyedHook = [&](uint32_t id) { gone.push_back(id); };
    compositor.cleanup();
    // The same id is used again on purpose: a request left over from before the cleanup would
    // destroy this new record at the next pump.
    addWindow(1);
    TeskTest::ChannelLog log("compositor");
    compositor.processInputEvents();
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(compositor.windowExists(1));
    // The one call comes from the cleanup itself; the dropped request adds none.
    EXPECT_EQ(gone, std::vector<uint32_t>{1});
}

} // namespace
