/*
 * Drives scroll containers with wheel steps, pixel amounts, finger flicks and touch drags, and
 * checks the resulting offsets as well as the events. A container's session sits in scrollSessions
 * under its element id and closes by timeout, by coasting to rest, when a finger lifts, or by
 * cancellation. Timeouts and coasting progress through advance, and deadline() tells when it is
 * next due. ScrollUi nests one container in another, so the tests can see which of them takes a
 * motion.
 */
#include "tests/ui/InputFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using UiTest::InputUi;
using UiTest::Log;
using Vorel::InputSample;
using K = Vorel::InputKind;

// A vertical scroll container (0,0)-(100,100) whose content reaches y = 200,
// inside an outer scroll container with content of its own.
struct ScrollUi : InputUi {
    int32_t outer = box(-1, {0, 0}, {200, 200});
    int32_t outerContent = box(outer, {0, 0}, {200, 400});
    int32_t list = box(outer, {0, 0}, {100, 100});
    // Content 200 high in a view of 100 leaves the list a scroll limit of 100.
    int32_t content = box(list, {0, 0}, {100, 200});
    int windowKey = 0;

    ScrollUi() {
        // Takes the outer content out of hit testing, so that it is not found in place of the
        // containers.
        at(outerContent).hitTarget = false;
        for (const int32_t id : {outer, list}) {
            at(id).scrollEnabled = true;
        }
        handle(list, {K::Scroll}, "list");
        handle(outer, {K::Scroll}, "outer");
        windowHandlers(&windowKey, {K::Scroll}, "win");
        ui->performLayout();
    }
    // Returns the result of dispatch, that is, whether the wheel was consumed. The default point
    // (10, 10) lies inside the list.
    bool wheel(Point delta, double time, const std::string& unit = "step", const std::string& axisSource = "wheel",
               Point at = Point(10, 10)) {
        InputSample s = sample(InputSample::Scroll, at, time);
        s.delta = delta;
        s.deltaUnit = unit;
        s.axisSource = axisSource;
        return ui->input.dispatch(*ui, s);
    }
};

TEST(UiInputScrollTest, AWheelStepStartsChangesAndEndsASession) {
    ScrollUi t;
    EXPECT_TRUE(t.wheel({0, 1}, 1000));
    EXPECT_EQ(t.take(), (Log{"list:Scroll:start", "list:Scroll:change"}));
    // The start carries no amount; the change that follows brings the whole step. One step is
    // worth 40 units, and the content moves up by as much, to y = -40.
    EXPECT_EQ(t.seen[0].scroll, Point(0, 0));
    EXPECT_EQ(t.seen[1].scroll, Point(0, 40));
    EXPECT_EQ(t.seen[1].scrollOffset, Point(0, 40));
    EXPECT_EQ(t.seen[1].scrollLimit, Point(0, 100));
    EXPECT_TRUE(t.seen[1].nativeScroll);
    EXPECT_EQ(t.at(t.content).bounds.min, Point(0, -40));
    EXPECT_TRUE(t.ui->scrollNeedsFrame);
    // A wheel session times out 100 ms after its sample: it is still open at 1099 and ends at
    // 1100.
    EXPECT_EQ(t.ui->input.deadline(), 1100.0);
    t.ui->input.advance(*t.ui, 1099);
    EXPECT_TRUE(t.take().empty());
    t.ui->input.advance(*t.ui, 1100);
    EXPECT_EQ(t.take(), (Log{"list:Scroll:end"}));
    EXPECT_EQ(t.seen[0].velocity, Point(0, 0));
    EXPECT_TRUE(t.ui->input.scrollSessions.empty());
}

TEST(UiInputScrollTest, TheInnermostContainerConsumesTheWheelEvenAtItsLimit) {
    ScrollUi t;
    // 100 is the list's limit. The offset is written directly, so the layout has to be marked
    // dirty for the bounds to follow.
    t.at(t.list).scrollOffset = Point(0, 100);
    t.ui->markLayoutDirty(t.at(t.list));
    // Consumed although nothing moves. If the step were handed on, the outer container would start
    // to scroll as soon as the list reached its end.
    EXPECT_TRUE(t.wheel({0, 1}, 0));
    EXPECT_TRUE(t.take().empty());
    EXPECT_EQ(t.at(t.outer).scrollOffset, Point(0, 0));
    // Outside the list the outer container takes it.
    EXPECT_TRUE(t.wheel({0, 1}, 10, "step", "wheel", Point(150, 10)));
    EXPECT_EQ(t.take(), (Log{"outer:Scroll:start", "outer:Scroll:change"}));
}

TEST(UiInputScrollTest, BlockingElementsHideTheWheelFromTheWindowOnly) {
    InputUi t;
    int key = 0;
    t.windowHandlers(&key, {K::Scroll}, "win");
    const int32_t panel = t.box(-1, {0, 0}, {100, 100});
    InputUi::sample(InputSample::Scroll, {}, 0);
    auto wheel = InputUi::sample(InputSample::Scroll, {10, 10}, 0);
    wheel.delta = Point(0, 3);
    // A window handler hears the wheel without consuming it, hence false. The amount arrives as
    // the 3 steps that were sent, not turned into units, and the phase is empty because no session
    // is involved.
    EXPECT_FALSE(t.ui->input.dispatch(*t.ui, wheel));
    EXPECT_EQ(t.take(), (Log{"win:Scroll:"}));
    EXPECT_EQ(t.seen[0].scroll, Point(0, 3));
    EXPECT_EQ(t.seen[0].ownerId, 0);
    Vorel::InputOptions blocking;
    blocking.blockInput = true;
    blocking.fields = Vorel::InputOptions::BlockInput;
    t.at(panel).inputOptions = blocking;
    EXPECT_TRUE(t.ui->input.dispatch(*t.ui, wheel));
    EXPECT_TRUE(t.take().empty());
    // A Scroll handler without scrolling consumes the wheel itself.
    t.handle(panel, {K::Scroll}, "panel");
    EXPECT_TRUE(t.ui->input.dispatch(*t.ui, wheel));
    EXPECT_EQ(t.take(), (Log{"panel:Scroll:"}));
}

TEST(UiInputScrollTest, PixelAmountsAreDividedByTheUiScale) {
    ScrollUi t;
    t.ui->setOutputSize(Point(400, 400));
    t.ui->setUiScaling(Point(200, 200), Vorel::UserInterface::UiScaleMode::MatchWidth);
    t.wheel({0, 10}, 0, "pixel", "wheel", Point(20, 20));
    // 400 over 200 gives a scale of 2, so 10 pixels move the offset by 5 canvas units while the
    // event still reports 10. The point (20, 20) maps to (10, 10), inside the list.
    EXPECT_EQ(t.at(t.list).scrollOffset, Point(0, 5));
    EXPECT_EQ(t.take().back(), "list:Scroll:change");
    EXPECT_EQ(t.seen.back().scroll, Point(0, 10));
}

TEST(UiInputScrollTest, FingerFlicksCoastWithFriction) {
    ScrollUi t;
    // Content 2000 high puts the limit at 1900, so friction ends the coasting and not the edge of
    // the content.
    t.at(t.content).item.aabb = AABB(Point(0, 0), Point(100, 2000));
    t.ui->markLayoutDirty(t.at(t.content));
    t.wheel({0, 4}, 0, "pixel", "finger");
    t.wheel({0, 8}, 10, "pixel", "finger");
    t.take();
    const Vorel::UiInput::ScrollSession& session = t.ui->input.scrollSessions.at(t.list);
    // The second sample brings 8 units in 10 ms, which is 800 per second.
    EXPECT_FLOAT_EQ(session.velocity.y, 800.0f);
    EXPECT_TRUE(session.kinetic);
    auto stop = InputUi::sample(InputSample::AxisStop, {10, 10}, 12);
    stop.axes = 2;
    EXPECT_TRUE(t.ui->input.dispatch(*t.ui, stop));
    EXPECT_TRUE(t.take().empty());
    // The stop turns the session over to coasting instead of ending it. The next frame is due 16
    // ms after the stop, at 12 + 16 = 28.
    EXPECT_TRUE(t.ui->input.scrollSessions.at(t.list).coasting);
    EXPECT_EQ(t.ui->input.deadline(), 28.0);

    double now = 12;
    std::vector<float> travels;
    Log phases;
    // The bound of 500 keeps a session that fails to end from hanging the test.
    while (!t.ui->input.scrollSessions.empty() && travels.size() < 500) {
        now += 16;
        const float before = t.at(t.list).scrollOffset.y;
        t.ui->input.advance(*t.ui, now);
        travels.push_back(t.at(t.list).scrollOffset.y - before);
        const Log step = t.take();
        phases.insert(phases.end(), step.begin(), step.end());
    }
    ASSERT_GT(travels.size(), 2u);
    ASSERT_LT(travels.size(), 100u);
    // With a friction of 8 per second and frames of 16 ms, each travel is exp(-0.128), about 0.88,
    // of the one before. The final frame, in which the session ends, is left out of the
    // comparison.
    for (size_t i = 1; i + 1 < travels.size(); ++i) {
        EXPECT_NEAR(travels[i] / travels[i - 1], std::exp(-8.0f * 0.016f), 1e-3) << i;
    }
    EXPECT_EQ(phases.back(), "list:Scroll:end");
    // Each advance reports one change, the last one included, just before the end event.
    EXPECT_EQ(std::count(phases.begin(), phases.end(), "list:Scroll:change"),
              static_cast<long>(travels.size()));
    // About v / friction in total.
    EXPECT_NEAR(t.at(t.list).scrollOffset.y, 12 + 800.0f / 8.0f, 2.0f);
}

TEST(UiInputScrollTest, TouchDragsScrollOnlyWhereTheContentCanGo) {
    ScrollUi t;
    t.handle(t.content, {K::Press}, "content");
    // Downwards at offset 0: nothing to scroll, no drag.
    t.press({50, 50}, 0, "touch", "1");
    t.move({50, 80}, 10, "touch", "1");
    t.release({50, 80}, 20, "touch", "1");
    EXPECT_EQ(t.take(), (Log{"content:Press:start", "content:Press:change", "content:Press:end"}));
    EXPECT_EQ(t.at(t.list).scrollOffset, Point(0, 0));
    // Upwards: the list takes the contact and scrolls by the whole motion.
    t.press({50, 80}, 100, "touch", "1");
    t.move({50, 50}, 110, "touch", "1");
    EXPECT_EQ(t.take(), (Log{"content:Press:start", "content:Press:cancel:superseded", "list:Scroll:start",
                             "list:Scroll:change"}));
    // The finger went up from y = 80 to 50, and all 30 units reach the offset; none are lost to
    // the tolerance that had to be exceeded first.
    EXPECT_EQ(t.at(t.list).scrollOffset, Point(0, 30));
    EXPECT_EQ(t.seen.back().scrollSource, "finger");
    t.move({50, 40}, 120, "touch", "1");
    EXPECT_EQ(t.at(t.list).scrollOffset, Point(0, 40));
    // A finger that rests before lifting ends without coasting.
    t.release({50, 40}, 400, "touch", "1");
    // The change belongs to the move at 120. The finger then rests for 280 ms, so the release ends
    // the session at once.
    EXPECT_EQ(t.take(), (Log{"list:Scroll:change", "list:Scroll:end"}));
    EXPECT_TRUE(t.ui->input.scrollSessions.empty());
}

TEST(UiInputScrollTest, SessionsOfDisabledElementsAreCancelled) {
    ScrollUi t;
    t.wheel({0, 1}, 0);
    t.take();
    t.at(t.list).enabled = false;
    // Disabling is a plain field write, so the session is cancelled when advance next checks its
    // owner.
    t.ui->input.advance(*t.ui, 1);
    EXPECT_EQ(t.take(), (Log{"list:Scroll:cancel:owner-unavailable"}));
    // A press under a coasting session interrupts it.
    t.at(t.list).enabled = true;
    t.wheel({0, 4}, 10, "pixel", "finger");
    t.wheel({0, 8}, 20, "pixel", "finger");
    auto stop = InputUi::sample(InputSample::AxisStop, {10, 10}, 21);
    stop.axes = 2;
    t.ui->input.dispatch(*t.ui, stop);
    t.take();
    t.press({10, 10}, 21);
    // The list has no Press handler, so the interruption is the only event the press leaves in the
    // log.
    EXPECT_EQ(t.take(), (Log{"list:Scroll:cancel:interrupted"}));
}

} // namespace
