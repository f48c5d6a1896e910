/*
 * Exercises the compositor's window records and its event wait without any real display. The
 * fixture inserts records straight into the window map, and an eventfd plays the part of the wake
 * descriptor. The wait tests cover both ways out, a wake and a timeout, while the others check how
 * calls treat known and unknown window ids.
 */
#include "compositor/Compositor.h"

#include "assets/Assets.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace {

// A non-blocking event counter like the main loop's wake descriptor.
class WakeCounter {
public:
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
        // Reading an eventfd returns the sum of the writes and resets it to zero; at zero the
        // non-blocking read fails and the result is 0.
        uint64_t value = 0;
        return read(descriptor, &value, sizeof value) == sizeof value ? value : 0;
    }

    const int descriptor;
};

class CompositorTest : public ::testing::Test {
protected:
    // The record gets an id but no output. The map owns it, so the reference lasts until the entry
    // is replaced or removed, as cleanup does.
    Vorel::Window& addWindow(uint32_t id) {
        auto& slot = compositor.windows[id];
        slot = std::make_unique<Vorel::Window>();
        slot->id = id;
        return *slot;
    }

    // Declared before the compositor, which is constructed from it.
    Vorel::Assets assets;
    Tesk::Compositor compositor{assets};
    WakeCounter wakeCounter;
};

TEST_F(CompositorTest, WaitReturnsOnAWakeWithoutBackEndEvents) {
    ASSERT_GE(wakeCounter.descriptor, 0);
    // No limit, an infinite limit and a very long one: a wait that missed the wake would hang
    // here.
    const std::optional<double> timeouts[] = {std::nullopt, std::numeric_limits<double>::infinity(),
                                              3600.0};
    for (const auto& timeout : timeouts) {
        wakeCounter.wake();
        EXPECT_FALSE(compositor.waitForEvents(wakeCounter.descriptor, timeout));
        // Reading 1 proves that the wait left the counter untouched, and empties it for the next
        // round.
        EXPECT_EQ(wakeCounter.drain(), 1u);
    }
}

TEST_F(CompositorTest, WaitReturnsWhenAShortOrSpentTimeoutPasses) {
    ASSERT_GE(wakeCounter.descriptor, 0);
    // Nothing signals the descriptor here, so each wait has to end by its timeout, including the
    // negative and NaN ones.
    const double timeouts[] = {0.0, 0.0001, -5.0, std::nan("")};
    for (const double timeout : timeouts) {
        EXPECT_FALSE(compositor.waitForEvents(wakeCounter.descriptor, timeout)) << timeout;
    }
}

TEST_F(CompositorTest, UnknownWindowsHaveNoRecordOutputOrConfigure) {
    EXPECT_TRUE(compositor.initialize());
    EXPECT_EQ(compositor.getWindow(1), nullptr);
    EXPECT_FALSE(compositor.isWindowConfigured(1));
    EXPECT_FALSE(compositor.isRawWindow(1));
    EXPECT_EQ(compositor.getOutput(1), nullptr);
    EXPECT_EQ(compositor.getWindowRefreshHz(1), 60);
    compositor.requestFrame(1);
    compositor.presentWindow(1, 0.0);
    // Calls with an unknown id must not create a record as a side effect of the lookup.
    EXPECT_TRUE(compositor.windows.empty());
}

TEST_F(CompositorTest, FrameRequestAndPresentationUpdateTheRecord) {
    Vorel::Window& window = addWindow(7);
    window.needsPresent = true;
    EXPECT_EQ(compositor.getWindow(7), &window);
    EXPECT_TRUE(compositor.isWindowConfigured(7));

    compositor.requestFrame(7);
    compositor.presentWindow(7, 0.0);

    // Presenting clears needsPresent but leaves the frame request pending.
    EXPECT_TRUE(window.framePending);
    EXPECT_FALSE(window.needsPresent);
}

TEST_F(CompositorTest, CleanupDestroysEveryWindow) {
    addWindow(1);
    addWindow(2);
    compositor.cleanup();
    EXPECT_TRUE(compositor.windows.empty());
}

TEST(PlatformOutputTest, BaseOutputIsAlwaysDue) {
    EXPECT_TRUE(Tesk::PlatformOutput{}.presentationDue(0.0));
}

} // namespace
