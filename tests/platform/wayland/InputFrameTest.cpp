/*
 * Checks how input samples are grouped into frames before they reach a hook. Samples go in through
 * queue(), either straight to the hook or held back until flush() names their source, and each
 * flush ends with a FrameEnd sample. Axis source and steps are set beside the queue and worked
 * into the scrolls at the flush. The fixture's hook appends what it gets to a list, so the tests
 * compare order, timestamps and deltas by index in that list.
 */
#include "platform/wayland/InputFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Sample = Vorel::InputSample;

Sample sample(int32_t kind, const std::string& source = "mouse", Point delta = {}) {
    Sample s;
    s.kind = kind;
    s.source = source;
    s.delta = delta;
    // No flush that is checked for its time uses 1.0, so a timestamp shows whether a sample kept
    // its own time or took that of the flush.
    s.timestamp = 1.0;
    return s;
}

class InputFrameTest : public ::testing::Test {
protected:
    std::vector<int32_t> kinds() const {
        std::vector<int32_t> out;
        for (const auto& s : delivered) {
            out.push_back(s.kind);
        }
        return out;
    }

    std::vector<Sample> delivered;
    // Members are initialised in declaration order: the hook has to stand before the frame that is
    // built from it.
    InputFrame::Hook hook = [this](const Sample& s) { delivered.push_back(s); };
    InputFrame frame{hook};
};

TEST_F(InputFrameTest, DeferredSamplesWaitForTheirFrameAndOthersGoAtOnce) {
    // The second argument says whether the sample waits for its frame. With false it reaches the
    // hook inside this call and is not marked as framed.
    frame.queue(sample(Sample::Move), false);
    ASSERT_EQ(kinds(), (std::vector<int32_t>{Sample::Move}));
    EXPECT_FALSE(delivered[0].framed);
    frame.queue(sample(Sample::Press), true);
    frame.queue(sample(Sample::Move), true);
    EXPECT_EQ(delivered.size(), 1u);
    frame.flush("mouse", 50.0);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{Sample::Move, Sample::Press, Sample::Move, Sample::FrameEnd}));
    EXPECT_TRUE(delivered[1].framed);
    // An ordinary sample keeps the time it was queued with, while the closing FrameEnd takes the
    // time given to flush().
    EXPECT_EQ(delivered[1].timestamp, 1.0);
    EXPECT_EQ(delivered.back().timestamp, 50.0);
    // Every flush closes a frame, also an empty one.
    frame.flush("mouse", 60.0);
    EXPECT_EQ(delivered.back().kind, Sample::FrameEnd);
    EXPECT_EQ(delivered.size(), 5u);
}

TEST_F(InputFrameTest, AFrameOfOneTypeLeavesTheOtherWaiting) {
    frame.queue(sample(Sample::Move, "mouse"), true);
    frame.queue(sample(Sample::Press, "touch"), true);
    frame.flush("touch", 5.0);
    // The Move was queued first but has another source, so the touch flush passes over it and
    // leaves it waiting for the mouse flush.
    EXPECT_EQ(kinds(), (std::vector<int32_t>{Sample::Press, Sample::FrameEnd}));
    EXPECT_FALSE(frame.empty());
    frame.flush("mouse", 6.0);
    EXPECT_EQ(kinds(), (std::vector<int32_t>{Sample::Press, Sample::FrameEnd, Sample::Move, Sample::FrameEnd}));
}

TEST_F(InputFrameTest, ScrollsTakeTheFramesSourceAndSteps) {
    const struct {
        const char* name;
        std::vector<std::pair<uint32_t, float>> steps;
        std::vector<Point> scrolls;
        std::vector<Point> deltas;
        std::string unit;
    } cases[] = {
        {"pixels", {}, {{0, 10}}, {{0, 10}}, "pixel"},
        {"a vertical step", {{0, 1.0f}}, {{0, 10}}, {{0, 1}}, "step"},
        {"both axes, one scroll", {{1, -1.0f}, {0, 2.0f}}, {{-10, 0}, {0, 20}}, {{-1, 2}}, "step"},
        {"the later step wins", {{0, 1.0f}, {0, 0.5f}}, {{0, 5}}, {{0, 0.5f}}, "step"},
    };
    for (const auto& c : cases) {
        delivered.clear();
        frame.setAxisSource(0);
        for (const auto& scroll : c.scrolls) {
            frame.queue(sample(Sample::Scroll, "mouse", scroll), true);
        }
        for (const auto& [axis, steps] : c.steps) {
            frame.setSteps(axis, steps);
        }
        frame.flush("mouse", 9.0);
        // One more than the expected scrolls, for the FrameEnd.
        ASSERT_EQ(delivered.size(), c.deltas.size() + 1) << c.name;
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            EXPECT_EQ(delivered[i].delta.x, c.deltas[i].x) << c.name;
            EXPECT_EQ(delivered[i].delta.y, c.deltas[i].y) << c.name;
            EXPECT_EQ(delivered[i].deltaUnit, c.unit) << c.name;
            EXPECT_EQ(delivered[i].axisSource, "wheel") << c.name;
            // Unlike a press or a move, a scroll takes the flush time: it was queued with 1.0 and
            // arrives with 9.0.
            EXPECT_EQ(delivered[i].timestamp, 9.0) << c.name;
        }
    }
}

// Values without a name of their own, here 3 and 9, are reported as "wheel".
TEST_F(InputFrameTest, AxisSourcesAreNamedAndOutliveTheirFrame) {
    const struct {
        uint32_t source;
        const char* name;
    } cases[] = {{0, "wheel"}, {1, "finger"}, {2, "continuous"}, {3, "wheel"}, {9, "wheel"}};
    for (const auto& c : cases) {
        frame.setAxisSource(c.source);
        // This flush ends the frame in which the source was set. The scroll queued afterwards must
        // still carry it.
        frame.flush("mouse", 1.0);
        // Drops the FrameEnd of the first flush, so that front() below is the scroll.
        delivered.clear();
        frame.queue(sample(Sample::Scroll), true);
        frame.flush("mouse", 2.0);
        EXPECT_EQ(delivered.front().axisSource, c.name) << c.source;
    }
}

TEST_F(InputFrameTest, StepsBelongToThePointerFrameOnly) {
    frame.setSteps(0, 3.0f);
    // A touch flush must neither use nor clear the waiting steps. It delivers only its FrameEnd,
    // which is why the first scroll has index 1 and the second index 3.
    frame.flush("touch", 1.0);
    frame.queue(sample(Sample::Scroll, "mouse", {0, 7}), true);
    frame.flush("mouse", 2.0);
    EXPECT_EQ(delivered[1].delta.y, 3.0f);
    frame.queue(sample(Sample::Scroll, "mouse", {0, 7}), true);
    frame.flush("mouse", 3.0);
    // The mouse flush before used up the steps, so this scroll keeps its 7 pixels.
    EXPECT_EQ(delivered[3].delta.y, 7.0f);
    EXPECT_EQ(delivered[3].deltaUnit, "pixel");
}

TEST_F(InputFrameTest, AxisStopsComeLastBeforeTheFrameEnd) {
    frame.queue(sample(Sample::AxisStop), true);
    frame.queue(sample(Sample::Scroll), true);
    frame.queue(sample(Sample::Move), true);
    frame.flush("mouse", 4.0);
    // The stop was queued first and still comes out third: the others keep their order and the
    // stop moves behind them, with the time of the flush.
    EXPECT_EQ(kinds(), (std::vector<int32_t>{Sample::Scroll, Sample::Move, Sample::AxisStop, Sample::FrameEnd}));
    EXPECT_EQ(delivered[2].timestamp, 4.0);
}

// An empty type stands for every pointer and becomes "*" as source and device. Touch gets a device
// name of its own, and a pen is reported with the device "mouse".
TEST_F(InputFrameTest, ACancelDeliversWhatWaitsThenNamesItsPointers) {
    const struct {
        std::string type, id, source, device;
    } cases[] = {
        {"mouse", "*", "mouse", "mouse"},
        {"touch", "3", "touch", "wayland-touch"},
        {"", "*", "*", "*"},
        {"pen", "*", "pen", "mouse"},
    };
    for (const auto& c : cases) {
        delivered.clear();
        frame.queue(sample(Sample::Move, "touch"), true);
        // The waiting sample is a touch in each round, also when a mouse or pen is cancelled: a
        // cancel flushes what waits whatever its type, and the Cancel itself comes after that
        // FrameEnd.
        frame.cancel("window-closed", c.type, c.id, 3.0);
        ASSERT_EQ(kinds(), (std::vector<int32_t>{Sample::Move, Sample::FrameEnd, Sample::Cancel})) << c.type;
        const Sample& cancel = delivered.back();
        EXPECT_EQ(cancel.cancelReason, "window-closed");
        EXPECT_EQ(cancel.pointerId, c.id);
        EXPECT_EQ(cancel.source, c.source) << c.type;
        EXPECT_EQ(cancel.device, c.device) << c.type;
        EXPECT_FALSE(cancel.hasPosition);
        EXPECT_FALSE(cancel.framed);
    }
}

TEST_F(InputFrameTest, WithoutAHookNothingIsSentAndNothingWaits) {
    // The frame was built while the hook was set. Clearing the fixture's hook has to take effect
    // all the same, so the frame must look at this very object and not at a copy.
    hook = nullptr;
    frame.queue(sample(Sample::Press), true);
    frame.queue(sample(Sample::Move), false);
    frame.flush("mouse", 1.0);
    frame.cancel("focus-lost", "", "*", 2.0);
    EXPECT_TRUE(delivered.empty());
    EXPECT_TRUE(frame.empty());
}

} // namespace
