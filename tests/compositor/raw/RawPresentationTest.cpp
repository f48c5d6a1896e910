/*
 * Drives presentWindow for a raw window under a clock that moves only by hand, and checks when a
 * frame goes out, when it is held back and what is logged. A test marks the window as needing a
 * present, sets the clock and calls the compositor; needsPresent still being true afterwards means
 * that no frame went out. A failed attempt starts or lengthens a back-off kept per window, and
 * later attempts are held until its retry time. The first suite starts with one frame already
 * presented, while the suboptimal suite at the end makes every image acquisition fall short.
 */
#include "RawWindowFixture.h"

#include "tests/support/wayland/ChannelLog.h"

#include <gmock/gmock.h>

#include <optional>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;

// Occurrences of `needle` in `text`.
int count(const std::string& text, const std::string& needle) {
    int found = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        ++found;
    }
    return found;
}

class RawPresentationTest : public RawWindowFixture {
protected:
    // The window is made here and not in a constructor because fatal gtest assertions need a
    // function returning void. The first frame goes out before a test begins, so the last result
    // is a success and no back-off is running.
    void SetUp() override {
        id_ = createRawWindow("FAKE-1");
        ASSERT_EQ(id_, 1u);
        ASSERT_TRUE(presentFirstFrame(id_));
    }

    // Presents a new frame at the clock's time; with `failing` the renderer
    // defers it (its presentation is suspended).
    void presentAt(double ms, bool failing) {
        clockMs_ = ms;
        Vorel::Window& raw = window(id_);
        raw.renderer->presentation_suspended = failing;
        // Set again on each call, so that its value afterwards tells about this attempt and not an
        // earlier one.
        raw.needsPresent = true;
        compositor_.presentWindow(id_);
        // The renderer is left able to present, so a failure lasts for one call only.
        raw.renderer->presentation_suspended = false;
    }

    uint32_t id_ = 0;
};

// One present of the back-off sequence: when (from the start), whether the
// renderer would fail it, whether the frame went out, and the back-off after.
struct BackOffStep {
    double atMs;
    // Matters only when the attempt reaches the renderer; one held by the back-off goes nowhere
    // either way.
    bool failing;
    bool presented;
    // Empty when no back-off should be left.
    std::optional<uint32_t> delayMs;
    // Counted from the start like atMs, and not looked at when delayMs is empty.
    double retryAtMs;
};

// A failure at 0 sets a delay of 100, so the attempt at 99 is held and the one at 100 runs.
// Failing there gives 200 and a retry at 300, and failing again gives 400 and a retry at 700. The
// success at 700 clears the back-off, so the failure at 800 starts over at 100 instead of going on
// to 800.
TEST_F(RawPresentationTest, FailedPresentsBackOffDoublingAndOneSuccessEndsIt) {
    const double start = clockMs_;
    const BackOffStep steps[] = {
        {0, true, false, 100, 100},   {99, false, false, 100, 100}, {100, true, false, 200, 300},
        {299, false, false, 200, 300}, {300, true, false, 400, 700}, {699, false, false, 400, 700},
        {700, false, true, {}, 0},     {800, true, false, 100, 900},
    };
    for (const BackOffStep& step : steps) {
        SCOPED_TRACE(step.atMs);
        presentAt(start + step.atMs, step.failing);
        const auto backOff = compositor_.rawPresentBackOff(id_);
        EXPECT_EQ(!window(id_).needsPresent, step.presented);
        ASSERT_EQ(backOff.has_value(), step.delayMs.has_value());
        if (backOff) {
            EXPECT_EQ(backOff->delayMs, *step.delayMs);
            EXPECT_EQ(backOff->retryAtMs, start + step.retryAtMs);
        }
    }
}

TEST_F(RawPresentationTest, TheBackOffStopsGrowingAtOneSecond) {
    double at = clockMs_;
    // Doubling 800 would give 1600; the limit makes it 1000, and further failures stay there.
    for (const uint32_t expected : {100u, 200u, 400u, 800u, 1000u, 1000u}) {
        presentAt(at, true);
        ASSERT_TRUE(compositor_.rawPresentBackOff(id_));
        EXPECT_EQ(compositor_.rawPresentBackOff(id_)->delayMs, expected);
        // The next attempt is made exactly at the retry time, the earliest moment it is let
        // through.
        at = compositor_.rawPresentBackOff(id_)->retryAtMs;
    }
}

TEST_F(RawPresentationTest, AFatalResultDisablesRenderingLogsOnceAndKeepsTheBackOff) {
    // An ordinary deferral first, so that there is a back-off for the fatal result to leave alone.
    presentAt(clockMs_, true);
    const auto before = compositor_.rawPresentBackOff(id_);
    ASSERT_TRUE(before);
    ChannelLog log("renderer");
    // Before the retry time the attempt would be held and would not get as far as the lost device.
    clockMs_ = before->retryAtMs;
    window(id_).renderer->raw_device_lost = true;
    // The second call meets the same lost device and must not add another log line.
    for (int call = 0; call < 2; ++call) {
        window(id_).needsPresent = true;
        compositor_.presentWindow(id_);
    }
    window(id_).renderer->raw_device_lost = false;
    EXPECT_FALSE(window(id_).renderingEnabled);
    EXPECT_EQ(window(id_).lastResultKind, 3);
    const auto after = compositor_.rawPresentBackOff(id_);
    ASSERT_TRUE(after);
    // A fatal result neither lengthens the back-off nor clears it: the delay stays at 100 and the
    // retry time is unchanged.
    EXPECT_EQ(after->delayMs, before->delayMs);
    EXPECT_EQ(after->retryAtMs, before->retryAtMs);
    EXPECT_EQ(count(log.text(), "VulkanRenderer window 1 transitioned to fatal failure at recovery: "
                                "raw GPU device lost; restart the session after UI teardown "
                                "(VkResult=-4)\n"),
              1);
}

TEST_F(RawPresentationTest, RepeatedResultsAreLoggedOnce) {
    ChannelLog log("renderer");
    // Only a change of result is logged. The frame from SetUp was a success, so the first deferral
    // is a change, the second is not, and the success after it is one again. Each attempt waits
    // for the retry time, since a held one would give no result to log.
    presentAt(clockMs_, true);
    presentAt(compositor_.rawPresentBackOff(id_)->retryAtMs, true);
    presentAt(compositor_.rawPresentBackOff(id_)->retryAtMs, false);
    const std::string text = log.text();
    EXPECT_EQ(count(text, "transitioned to deferred at surface: presentation is suspended"), 1);
    EXPECT_EQ(count(text, "transitioned to success at presentation (VkResult=0)"), 1);
}

TEST_F(RawPresentationTest, TheOutputDecidesWhenAFrameIsDueAndHearsWhenItWentOut) {
    FakeRawOutput& raw = output(id_);
    // Forgets the frame that SetUp presented, leaving only times from this test.
    raw.presentedAt.clear();
    const int cursorDraws = session().cursorDraws;
    raw.dueFromMs = clockMs_ + 16;
    presentAt(clockMs_, false);
    EXPECT_TRUE(window(id_).needsPresent);
    EXPECT_EQ(session().cursorDraws, cursorDraws) << "not due: nothing was drawn";
    // The clock now equals dueFromMs, which already counts as due.
    presentAt(clockMs_ + 16, false);
    EXPECT_FALSE(window(id_).needsPresent);
    EXPECT_EQ(session().cursorDraws, cursorDraws + 1);
    EXPECT_THAT(raw.presentedAt, ::testing::ElementsAre(clockMs_));
    // An id without a window is ignored.
    compositor_.presentWindow(99);
}

TEST_F(RawPresentationTest, TheCursorIsDrawnAlsoWhileTheBackOffRuns) {
    presentAt(clockMs_, true);
    const int cursorDraws = session().cursorDraws;
    presentAt(clockMs_ + 1, false);
    // The back-off holds the frame but not the cursor, unlike a frame the output does not yet
    // want, for which nothing is drawn.
    EXPECT_TRUE(window(id_).needsPresent);
    EXPECT_EQ(session().cursorDraws, cursorDraws + 1);
}

TEST_F(RawPresentationTest, FramesEvery16MsGiveOneTimingLineASecond) {
    ChannelLog log("compositor");
    const double start = clockMs_;
    // Frame 62 falls at 992 ms, short of a second; frame 63 at 1008 ms completes it and brings the
    // line. 63 frames after the first in 1.008 s make 62.50 a second. The clock stands still
    // during a call, so the render and submit times are zero.
    for (int frame = 0; frame <= 63; ++frame) {
        presentAt(start + 16.0 * frame, false);
        ASSERT_FALSE(window(id_).needsPresent) << frame;
    }
    EXPECT_EQ(log.text(),
              "[raw-frame-timing] window=1 output=FAKE-1 mode-hz=60.00 submitted-fps=62.50 "
              "attempts=63 failed=0 interval-ms(avg/max)=16.00/16.00 "
              "render-call-ms(avg/max)=0.00/0.00 tick-to-submit-ms(avg/max)=0.00/0.00\n");
}

// Presents that start 4 ms before the clock's now, two of them failing: the
// failures are counted, the back-off delays the next attempts, and the
// intervals run between successes.
TEST_F(RawPresentationTest, TheTimingLineCountsFailedPresentsAndTheTimeSinceThePresentStarted) {
    ChannelLog log("compositor");
    const double start = clockMs_;
    // The first present opens the second and is not counted, leaving nine attempts, two of them
    // failed. The failures at 100 and 200 put the retries at 200 and 400, so every listed attempt
    // is let through. The seven successes are 400 ms and then six times 100 ms apart: 1000 / 7 =
    // 142.86 on average, 400 at most.
    const struct {
        double atMs;
        bool failing;
    } presents[] = {{0, false},   {100, true},  {200, true},  {400, false}, {500, false},
                    {600, false}, {700, false}, {800, false}, {900, false}, {1000, false}};
    for (const auto& present : presents) {
        clockMs_ = start + present.atMs;
        Vorel::Window& raw = window(id_);
        raw.renderer->presentation_suspended = present.failing;
        raw.needsPresent = true;
        // The second argument is when the present started; 4 ms before now gives the 4.00 of
        // tick-to-submit.
        compositor_.presentWindow(id_, clockMs_ - 4.0);
        raw.renderer->presentation_suspended = false;
        ASSERT_EQ(raw.needsPresent, present.failing) << present.atMs;
    }
    EXPECT_EQ(log.text(),
              "[raw-frame-timing] window=1 output=FAKE-1 mode-hz=60.00 submitted-fps=7.00 "
              "attempts=9 failed=2 interval-ms(avg/max)=142.86/400.00 "
              "render-call-ms(avg/max)=0.00/0.00 tick-to-submit-ms(avg/max)=4.00/4.00\n");
}

TEST_F(RawPresentationTest, DestroyingARawWindowTellsItsOutputAndForgetsItsBackOff) {
    presentAt(clockMs_, true);
    FakeRawOutput& raw = output(id_);
    // A weak pointer, so the test does not keep the output alive itself; its expiry shows that
    // destroying the window dropped the last owner.
    const std::weak_ptr<Tesk::PlatformOutput> held = compositor_.getOutput(id_);
    int beforeDestroy = 0;
    // The count is read inside the hook because the output is gone after the destroy. Finding 1
    // there shows that the output was told before the hook ran.
    compositor_.windowDestroyedHook = [&](uint32_t) { beforeDestroy = raw.beforeDestroyCalls; };
    ASSERT_TRUE(tesk_destroy_window(id_));
    EXPECT_EQ(beforeDestroy, 1);
    EXPECT_TRUE(held.expired());
    EXPECT_FALSE(compositor_.rawPresentBackOff(id_));
}

// Every acquired image is suboptimal: the renderer presents it and rebuilds
// its swapchain, a success short of presentation.
class RawSuboptimalTest : public RawWindowFixture {
protected:
    // Set before any window exists, so the first acquired image is already affected.
    RawSuboptimalTest() { layer_.setFaults("fail=vkAcquireNextImageKHR@1+:VK_SUBOPTIMAL_KHR"); }
};

TEST_F(RawSuboptimalTest, ASuccessShortOfPresentationLeavesTheFramePending) {
    const uint32_t id = createRawWindow("FAKE-1");
    ASSERT_EQ(id, 1u);
    ChannelLog log("renderer");
    Vorel::Window& raw = window(id);
    raw.needsPresent = true;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Cleared before each attempt, so the value checked at the end was set by the last one.
        raw.redrawWanted = false;
        compositor_.presentWindow(id);
        // Moves past a back-off if there is one, so that no attempt is merely held.
        if (const auto backOff = compositor_.rawPresentBackOff(id)) {
            clockMs_ = backOff->retryAtMs;
        }
    }
    EXPECT_TRUE(raw.needsPresent);
    EXPECT_TRUE(raw.redrawWanted);
    EXPECT_EQ(raw.lastResultKind, 1);
    EXPECT_EQ(raw.lastResultStage, 2);
    EXPECT_THAT(log.text(), HasSubstr("VulkanRenderer window 1 transitioned to deferred at "
                                      "swapchain: presentation resources recovered; frame remains "
                                      "pending (VkResult=0)\n"));
}

} // namespace
} // namespace TeskTest
