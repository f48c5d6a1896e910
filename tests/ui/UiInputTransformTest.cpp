/*
 * Feeds touch samples through the input dispatcher and checks how two contacts on one element
 * merge into a single transform interaction. take() returns the log lines since the previous call,
 * and seen then holds the events behind them, so its indexes count from the latest take(). The
 * tests cover the hand-over from presses to a transform, rotation past the half turn, framed
 * moves, pairs that must not merge, and handlers on the window.
 */
#include "tests/ui/InputFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using UiTest::InputUi;
using UiTest::Log;
using Vorel::InputSample;
using K = Vorel::InputKind;

// One element handles both kinds, so the tests can watch presses give way to a transform. finger()
// builds the sample itself so that framed can be set before dispatch.
struct PinchUi : InputUi {
    int32_t pad = box(-1, {0, 0}, {200, 200});

    PinchUi() { handle(pad, {K::Press, K::Transform}, "pad"); }
    void finger(int32_t kind, const std::string& id, Point at, double time, bool framed = false) {
        InputSample s = sample(kind, at, time, "touch", id);
        s.framed = framed;
        ui->input.dispatch(*ui, s);
    }
};

TEST(UiInputTransformTest, TwoFingersBecomeOneTransform) {
    PinchUi t;
    t.finger(InputSample::Press, "1", {50, 100}, 0);
    t.finger(InputSample::Press, "2", {150, 100}, 1);
    // Each finger first starts a press of its own; the second contact then cancels both before the
    // transform starts.
    EXPECT_EQ(t.take(), (Log{"pad:Press:start", "pad:Press:start", "pad:Press:cancel:superseded",
                             "pad:Press:cancel:superseded", "pad:Transform:start"}));
    const Vorel::InputEvent& start = t.seen.back();
    EXPECT_EQ(start.scale, 1.0f);
    EXPECT_EQ(start.rotation, 0.0f);
    EXPECT_EQ(start.translation, Point(0, 0));
    EXPECT_EQ(start.position, Point(100, 100));
    EXPECT_EQ(start.pointerIds, (std::vector<std::string>{"touch:wayland-touch:1", "touch:wayland-touch:2"}));
    // A cancel carries the interaction id of the press it ends, while the transform gets a new
    // one.
    EXPECT_EQ(t.seen[2].interactionId, t.seen[0].interactionId);
    EXPECT_NE(start.interactionId, t.seen[0].interactionId);

    t.finger(InputSample::Move, "1", {0, 100}, 2);
    t.finger(InputSample::Move, "2", {200, 100}, 3);
    EXPECT_EQ(t.take(), (Log{"pad:Transform:change", "pad:Transform:change"}));
    // Scale is the finger distance over the distance at the start: 200 / 100.
    EXPECT_FLOAT_EQ(t.seen.back().scale, 2.0f);

    t.finger(InputSample::Release, "1", {0, 100}, 4);
    EXPECT_EQ(t.take(), (Log{"pad:Transform:end"}));
    EXPECT_FALSE(t.ui->input.transform.has_value());
    // The finger left down does not fall back to a press: it logs nothing more, yet its release
    // still has to clear the last contact.
    t.finger(InputSample::Move, "2", {190, 100}, 5);
    t.finger(InputSample::Release, "2", {190, 100}, 6);
    EXPECT_TRUE(t.take().empty());
    EXPECT_TRUE(t.ui->input.contacts.empty());
}

TEST(UiInputTransformTest, RotationAccumulatesAcrossTheHalfTurn) {
    PinchUi t;
    const Point centre(100, 100);
    const auto at = [&](double angle) {
        return Point(centre.x + 50.0f * static_cast<float>(std::cos(angle)),
                     centre.y + 50.0f * static_cast<float>(std::sin(angle)));
    };
    t.finger(InputSample::Press, "1", centre, 0);
    t.finger(InputSample::Press, "2", at(3.1), 1);
    t.finger(InputSample::Move, "2", at(-3.1), 2);
    // The raw angle drops by 6.2, but the short way round passes through pi: 2 pi - 6.2, about
    // 0.083.
    EXPECT_NEAR(t.events.back().rotation, 2 * std::numbers::pi - 6.2, 1e-3);
    double angle = -3.1;
    for (int step = 0; step < 64; ++step) {
        // Steps of about 0.098 stay far below half a turn, so each has a clear direction and
        // together they add one full turn.
        angle += 2 * std::numbers::pi / 64;
        t.finger(InputSample::Move, "2", at(angle), 3 + step);
    }
    EXPECT_NEAR(t.events.back().rotation, 2 * std::numbers::pi + (2 * std::numbers::pi - 6.2), 1e-2);
}

TEST(UiInputTransformTest, FramedMovesChangeOnceAtTheFrameEnd) {
    PinchUi t;
    t.finger(InputSample::Press, "1", {50, 100}, 0);
    t.finger(InputSample::Press, "2", {150, 100}, 1);
    t.take();
    // Framed moves are held until FrameEnd, where unframed ones would log a change each. The
    // distance goes from 100 to 120, hence the scale of 1.2.
    t.finger(InputSample::Move, "1", {40, 100}, 2, true);
    t.finger(InputSample::Move, "2", {160, 100}, 2, true);
    EXPECT_TRUE(t.take().empty());
    t.finger(InputSample::FrameEnd, "", {}, 2);
    EXPECT_EQ(t.take(), (Log{"pad:Transform:change"}));
    EXPECT_FLOAT_EQ(t.seen[0].scale, 1.2f);
}

TEST(UiInputTransformTest, OnlyTouchesOfOneDeviceOnACommonHandlerPair) {
    struct Case {
        const char* name;
        bool transformHandler;
        const char* secondSource;
        const char* secondDevice;
    };
    // Each row breaks a condition for a transform, so both presses must go on without a cancel.
    const Case cases[] = {{"no transform handler", false, "touch", "wayland-touch"},
                          {"other device", true, "touch", "second-screen"},
                          {"mouse and finger", true, "mouse", "mouse"}};
    for (const Case& c : cases) {
        InputUi t;
        const int32_t pad = t.box(-1, {0, 0}, {200, 200});
        t.handle(pad, {K::Press}, "pad");
        if (c.transformHandler) {
            t.handle(pad, {K::Transform}, "pad");
        }
        t.press({50, 50}, 0, "touch", "1");
        InputSample second = InputUi::sample(InputSample::Press, {150, 50}, 1, c.secondSource, "2");
        second.device = c.secondDevice;
        t.ui->input.dispatch(*t.ui, second);
        EXPECT_EQ(t.take(), (Log{"pad:Press:start", "pad:Press:start"})) << c.name;
        EXPECT_FALSE(t.ui->input.transform.has_value()) << c.name;
    }
}

TEST(UiInputTransformTest, WindowHandlerSetsReceiveWindowLevelPinches) {
    InputUi t;
    int first = 0;
    int second = 0;
    t.windowHandlers(&first, {K::Transform}, "w");
    t.windowHandlers(&second, {K::Transform}, "w");
    t.press({50, 50}, 0, "touch", "1");
    t.press({150, 50}, 1, "touch", "2");
    EXPECT_EQ(t.take(), (Log{"w:Transform:start", "w:Transform:start"}));
    EXPECT_EQ(t.seen[0].ownerId, 0);
    // Cancelling everything ends the transform with the reason.
    t.ui->cancelInput("window-closed", -1, nullptr);
    EXPECT_EQ(t.take(), (Log{"w:Transform:cancel:window-closed", "w:Transform:cancel:window-closed"}));
    EXPECT_FALSE(t.ui->input.transform.has_value());
}

} // namespace
