// Pointer and touch samples from the test compositor to the windows' hooks.
#include "WaylandFixture.h"

#include <wayland-client.h>

namespace TeskTest {
namespace {

using Sample = Vorel::InputSample;

// Base of the pointer and touch tests: a command tells the compositor to make an event, the
// session is pumped, and the window's hook appends what arrives to a vector the test then
// inspects.
class PointerTouch : public WaylandFixture {
protected:
    explicit PointerTouch(const CompositorOptions& options = {}) : WaylandFixture(options) {}
    // A shown bar at the top whose samples are recorded.
    std::unique_ptr<WaylandClient> recordedBar(std::vector<Sample>& samples, int height = 40) {
        auto bar = makeLayer("top", 0, height);
        // The hook keeps a reference to the vector, so the vector must outlive the window: closing
        // a window can still deliver a Cancel sample.
        bar->on_input = [&samples](const Sample& s) { samples.push_back(s); };
        present(*bar);
        // Input commands aim at positions on the output, so the compositor must have mapped the
        // bar before the first one is sent.
        EXPECT_TRUE(control().waitFor("mapped role=layer"));
        return bar;
    }
    // Runs a command and pumps until a sample of that kind has come.
    void inject(const std::string& command, const std::vector<Sample>& samples, int32_t kind) {
        // Only samples after this point count, or an earlier one of the same kind would end the
        // wait at once. An index is kept because push_back may move the elements and invalidate
        // iterators.
        const std::size_t before = samples.size();
        control().run(command);
        // A failed ASSERT returns from this helper only; the calling test goes on with the samples
        // it has.
        ASSERT_TRUE(pumpUntil([&] {
            for (std::size_t i = before; i < samples.size(); ++i) {
                if (samples[i].kind == kind) {
                    return true;
                }
            }
            return false;
        })) << command;
    }
    // The kinds of the samples; a compositor may end frames that carried
    // nothing for this window, so empty frames count as one.
    static std::vector<int32_t> kinds(const std::vector<Sample>& samples) {
        std::vector<int32_t> out;
        for (const auto& s : samples) {
            // Only a FrameEnd directly after another is dropped: Move, FrameEnd, FrameEnd becomes
            // Move, FrameEnd, while two Moves in a row both stay.
            if (s.kind != Sample::FrameEnd || out.empty() || out.back() != Sample::FrameEnd) {
                out.push_back(s.kind);
            }
        }
        return out;
    }
    // The result refers into the vector, so it is good only until the next sample is appended;
    // read it before the next inject.
    static const Sample& lastOf(const std::vector<Sample>& samples, int32_t kind) {
        for (auto it = samples.rbegin(); it != samples.rend(); ++it) {
            if (it->kind == kind) {
                return *it;
            }
        }
        throw std::logic_error("no sample of that kind");
    }

    std::vector<Sample> samples;
};

TEST_F(PointerTouch, PointerEventsArriveFramedAtTheSurfacePosition) {
    auto bar = recordedBar(samples);
    inject("pointer move 100.5 20", samples, Sample::FrameEnd);
    EXPECT_EQ(kinds(samples), (std::vector<int32_t>{Sample::Move, Sample::FrameEnd}));
    EXPECT_TRUE(samples[0].framed);
    // Wayland sends positions in steps of 1/256, which hold 100.5 exactly, so comparing without a
    // tolerance works.
    EXPECT_EQ(samples[0].position.x, 100.5f);
    EXPECT_EQ(samples[0].position.y, 20.0f);
    EXPECT_EQ(samples[0].source, "mouse");
    // The named buttons come out numbered from 0 to 4; a button outside that set keeps its own
    // number, as 277 does.
    const struct {
        const char* button;
        int32_t index;
    } buttons[] = {{"left", 0}, {"right", 1}, {"middle", 2}, {"side", 3}, {"extra", 4}, {"277", 277}};
    for (const auto& b : buttons) {
        inject(std::string("pointer button ") + b.button + " press", samples, Sample::Press);
        EXPECT_EQ(lastOf(samples, Sample::Press).button, b.index) << b.button;
        inject(std::string("pointer button ") + b.button + " release", samples, Sample::Release);
        EXPECT_EQ(lastOf(samples, Sample::Release).button, b.index) << b.button;
        EXPECT_EQ(samples.back().kind, Sample::FrameEnd);
    }
}

TEST_F(PointerTouch, ScrollsCarryTheirSourceAndWheelSteps) {
    auto bar = recordedBar(samples);
    inject("pointer move 100 20", samples, Sample::FrameEnd);
    // A discrete count replaces the distance: 10 with discrete 1 gives a delta of 1 step. Without
    // a count the distance itself arrives in pixels, as with 7.5. Vertical scrolling fills y and
    // horizontal x, sign included.
    const struct {
        const char* command;
        Point delta;
        const char* unit;
        const char* source;
    } cases[] = {
        {"pointer scroll vertical 10 discrete 1", {0, 1}, "step", "wheel"},
        {"pointer scroll horizontal -10 discrete -1", {-1, 0}, "step", "wheel"},
        {"pointer scroll vertical 7.5", {0, 7.5f}, "pixel", "continuous"},
        {"pointer scroll vertical 3 source finger", {0, 3}, "pixel", "finger"},
    };
    for (const auto& c : cases) {
        inject(c.command, samples, Sample::Scroll);
        const Sample& scroll = lastOf(samples, Sample::Scroll);
        EXPECT_EQ(scroll.delta.x, c.delta.x) << c.command;
        EXPECT_EQ(scroll.delta.y, c.delta.y) << c.command;
        EXPECT_EQ(scroll.deltaUnit, c.unit) << c.command;
        EXPECT_EQ(scroll.axisSource, c.source) << c.command;
    }
    inject("pointer scroll-stop horizontal", samples, Sample::AxisStop);
    EXPECT_EQ(lastOf(samples, Sample::AxisStop).axes, 1u);
    EXPECT_EQ(samples.back().kind, Sample::FrameEnd);
}

TEST_F(PointerTouch, EveryWindowGetsTheEndOfEachPointerFrame) {
    // Declared before the window whose hook writes to it, so it is destroyed after that window.
    std::vector<Sample> other;
    auto bar = recordedBar(samples);
    auto bottom = makeLayer("bottom", 0, 40);
    bottom->on_input = [&other](const Sample& s) { other.push_back(s); };
    inject("pointer move 100 20", samples, Sample::FrameEnd);
    // The wait in inject watches only the bar's samples, so the second window needs its own.
    EXPECT_TRUE(pumpUntil([&] { return !other.empty(); }));
    EXPECT_EQ(kinds(other), (std::vector<int32_t>{Sample::FrameEnd}));
}

TEST_F(PointerTouch, LeavingWithAButtonHeldCancelsTheCapture) {
    auto bar = recordedBar(samples);
    inject("pointer move 100 20", samples, Sample::FrameEnd);
    inject("pointer button left press", samples, Sample::Press);
    // Dropping the earlier samples lets the checks below count from the Leave at index 0 to the
    // Cancel at index 2.
    samples.clear();
    // y 300 lies far below the bar, which is 40 high, so the pointer leaves it with the button
    // still down.
    inject("pointer move 100 300", samples, Sample::Cancel);
    EXPECT_EQ(kinds(samples), (std::vector<int32_t>{Sample::Leave, Sample::FrameEnd, Sample::Cancel,
                                                    Sample::FrameEnd}));
    EXPECT_EQ(samples[2].cancelReason, "capture-lost");
    EXPECT_EQ(samples[2].source, "mouse");
    EXPECT_EQ(samples[2].pointerId, "*");
    control().run("pointer button left release");
}

TEST_F(PointerTouch, LosingADeviceCancelsItsPointers) {
    auto bar = recordedBar(samples);
    inject("pointer move 100 20", samples, Sample::FrameEnd);
    inject("touch down 4 50 10", samples, Sample::FrameEnd);
    // The order matters: the first case takes the pointer away and keeps touch, the second then
    // takes touch away as well. The touch went down as point 4, yet its Cancel carries the id *,
    // not 4.
    const struct {
        const char* capabilities;
        const char* reason;
        const char* device;
        const char* source;
    } cases[] = {
        {"keyboard touch", "device-removed", "mouse", "mouse"},
        {"keyboard", "device-canceled", "wayland-touch", "touch"},
    };
    for (const auto& c : cases) {
        inject(std::string("seat capabilities ") + c.capabilities, samples, Sample::Cancel);
        const Sample& cancel = lastOf(samples, Sample::Cancel);
        EXPECT_EQ(cancel.cancelReason, c.reason);
        EXPECT_EQ(cancel.device, c.device);
        EXPECT_EQ(cancel.source, c.source);
        EXPECT_EQ(cancel.pointerId, "*");
    }
    EXPECT_TRUE(session_->seat().touches.empty());
}

TEST_F(PointerTouch, TouchPointsGoToTheWindowTheyWentDownOn) {
    auto bar = recordedBar(samples);
    inject("touch down 3 50 10", samples, Sample::FrameEnd);
    inject("touch move 3 60 300", samples, Sample::FrameEnd);
    inject("touch up 3", samples, Sample::FrameEnd);
    // An ASSERT, because the checks below index up to samples[4] and would read past the end of a
    // shorter vector.
    ASSERT_EQ(kinds(samples), (std::vector<int32_t>{Sample::Press, Sample::FrameEnd, Sample::Move,
                                                    Sample::FrameEnd, Sample::Release, Sample::FrameEnd}));
    for (const Sample* s : {&samples[0], &samples[2], &samples[4]}) {
        EXPECT_EQ(s->source, "touch");
        EXPECT_EQ(s->device, "wayland-touch");
        EXPECT_EQ(s->pointerId, "3");
        EXPECT_TRUE(s->framed);
    }
    EXPECT_EQ(samples[0].position.x, 50.0f);
    // Outside the bar, still relative to it.
    EXPECT_EQ(samples[2].position.y, 300.0f);
    // Wayland's touch up event carries no coordinates, so the Release has none to report.
    EXPECT_FALSE(samples[4].hasPosition);
    inject("touch down 5 50 10", samples, Sample::FrameEnd);
    inject("touch cancel", samples, Sample::Cancel);
    EXPECT_EQ(lastOf(samples, Sample::Cancel).cancelReason, "device-canceled");
}

TEST_F(PointerTouch, ClosingAWindowCancelsItsInput) {
    auto bar = recordedBar(samples);
    inject("pointer move 100 20", samples, Sample::FrameEnd);
    bar->cleanup();
    // Nothing is pumped after cleanup, so the Cancel must reach the hook before that call returns.
    EXPECT_EQ(lastOf(samples, Sample::Cancel).cancelReason, "window-closed");
    EXPECT_EQ(session_->seat().pointerFocus, 0u);
}

TEST_F(PointerTouch, TouchShapeAndOrientationMoveThePointWithoutAPosition) {
    auto bar = recordedBar(samples);
    inject("touch down 3 50 10", samples, Sample::FrameEnd);
    // Removes the Press, so that the shape's Move is at index 0 and the orientation's at index 2.
    samples.clear();
    inject("touch shape 3 10.5 6", samples, Sample::FrameEnd);
    inject("touch orientation 3 90", samples, Sample::FrameEnd);
    ASSERT_EQ(kinds(samples), (std::vector<int32_t>{Sample::Move, Sample::FrameEnd, Sample::Move,
                                                    Sample::FrameEnd}));
    for (const Sample* s : {&samples[0], &samples[2]}) {
        EXPECT_FALSE(s->hasPosition);
        EXPECT_EQ(s->source, "touch");
        EXPECT_EQ(s->pointerId, "3");
        EXPECT_TRUE(s->framed);
    }
    // Both values are optional and are dereferenced below, so the test must stop here if one is
    // absent.
    ASSERT_TRUE(samples[0].contactSize && samples[2].orientation);
    EXPECT_EQ(samples[0].contactSize->x, 10.5f);
    EXPECT_EQ(samples[0].contactSize->y, 6.0f);
    // The command takes degrees and the sample holds radians: 90 degrees is half of pi, about
    // 1.5707963. The conversion rounds, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(*samples[2].orientation, 1.5707963f);
    EXPECT_FALSE(control().ask("touch shape 9 1 1").ok()) << "a point that is not down";
    control().run("touch up 3");
}

// A seat of version 8: the high-resolution wheel gives steps of 1/120.
class WheelPointer : public PointerTouch {
protected:
    WheelPointer() : PointerTouch({.globalVersions = "wl_seat=8"}) {}
};

TEST_F(WheelPointer, HighResolutionStepsReplaceThePixelsOfTheirFrame) {
    auto bar = recordedBar(samples);
    inject("pointer move 100 20", samples, Sample::FrameEnd);
    // Steps are the value120 divided by 120: 60 gives 0.5 and -30 gives -0.25. The second case has
    // no value120 and stays at 10 pixels although its source is a wheel, and the third shows steps
    // returning after it. In the last, discrete 2 gives 2, neither 0.5 nor the sum 2.5.
    const struct {
        const char* command;
        Point delta;
        const char* unit;
    } cases[] = {
        {"pointer scroll vertical 10 value120 120", {0, 1}, "step"},
        {"pointer scroll vertical 10 source wheel", {0, 10}, "pixel"},
        {"pointer scroll vertical 5 value120 60", {0, 0.5f}, "step"},
        {"pointer scroll horizontal -2.5 value120 -30", {-0.25f, 0}, "step"},
        // The compositor sends the wheel's detents after the value120: the
        // later one counts.
        {"pointer scroll vertical 10 value120 60 discrete 2", {0, 2}, "step"},
    };
    for (const auto& c : cases) {
        inject(c.command, samples, Sample::Scroll);
        const Sample& scroll = lastOf(samples, Sample::Scroll);
        EXPECT_EQ(scroll.delta.x, c.delta.x) << c.command;
        EXPECT_EQ(scroll.delta.y, c.delta.y) << c.command;
        EXPECT_EQ(scroll.deltaUnit, c.unit) << c.command;
        EXPECT_EQ(scroll.axisSource, "wheel") << c.command;
    }
}

// A seat of version 4 has no pointer frames: each sample goes out at once,
// whole, and no end of frame follows.
class UnframedPointer : public PointerTouch {
protected:
    UnframedPointer() : PointerTouch({.globalVersions = "wl_seat=4"}) {}
};

TEST_F(UnframedPointer, DeliversEachSampleAtOnceWithoutFrameEnds) {
    // The seat must be bound before its version can be asked. Without version 4 the rest of the
    // test would not exercise unframed delivery, so it stops there.
    ASSERT_TRUE(session_->connect());
    ASSERT_EQ(wl_seat_get_version(session_->globals().seat), 4u);
    auto bar = recordedBar(samples);
    // Waits for the sample's own kind, since a wait for FrameEnd would never be met on this seat.
    inject("pointer move 100.5 20", samples, Sample::Move);
    inject("pointer button right press", samples, Sample::Press);
    inject("pointer button right release", samples, Sample::Release);
    inject("pointer scroll vertical 7.5", samples, Sample::Scroll);
    inject("pointer move 120 30", samples, Sample::Move);
    EXPECT_EQ(kinds(samples), (std::vector<int32_t>{Sample::Move, Sample::Press, Sample::Release,
                                                    Sample::Scroll, Sample::Move}));
    for (const Sample& s : samples) {
        EXPECT_FALSE(s.framed) << s.kind;
    }
    EXPECT_EQ(samples[0].position.x, 100.5f);
    EXPECT_EQ(samples[1].button, 1);
    // A button event has no coordinates of its own; the Release reports the place of the last
    // move, 100.5.
    EXPECT_EQ(samples[2].position.x, 100.5f);
    EXPECT_EQ(samples[3].delta.y, 7.5f);
    EXPECT_EQ(samples[3].deltaUnit, "pixel");
    EXPECT_EQ(samples[4].position.y, 30.0f);
}

} // namespace
} // namespace TeskTest
