/*
 * Feeds sequences of presses, moves, releases and time steps to the input code and compares the
 * gesture events that come out, from clicks, long presses and drags to targets on the window
 * itself. Samples go through dispatch, which opens a contact on a press and drops it on release,
 * while advance moves the clock for work that no sample triggers, such as a long press or an owner
 * that has vanished. take() empties the log, and seen then holds the events behind it, index for
 * index, for checks on their fields.
 */
#include "tests/ui/InputFixture.h"

#include <gtest/gtest.h>

namespace {

using UiTest::InputUi;
using UiTest::Log;
using Vorel::InputKind;
using Vorel::InputSample;
using K = InputKind;

TEST(UiInputGestureTest, ClicksActivateAndPairIntoDoubleActivations) {
    InputUi t;
    const int32_t button = t.box(-1, {0, 0}, {200, 200});
    t.handle(button, {K::Press, K::Activate, K::DoubleActivate}, "b");
    t.press({10, 10}, 0);
    t.release({10, 10}, 50);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:end", "b:Activate:"}));
    t.press({14, 10}, 100);
    t.release({14, 10}, 150);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:end", "b:Activate:", "b:DoubleActivate:"}));
    // The double activation used up its pair: this third click, 100 ms after the last activation,
    // counts as single again.
    t.press({14, 10}, 200);
    t.release({14, 10}, 250);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:end", "b:Activate:"}));
    // Too late, then too far from the previous activation.
    t.press({14, 10}, 600);
    // Activates 351 ms after the activation at 250, which is too late to pair.
    t.release({14, 10}, 601);
    // In time, at 100 ms after the previous activation, but 7 units away; the pair accepted above
    // was 4 units apart.
    t.press({21, 10}, 700);
    t.release({21, 10}, 701);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:end", "b:Activate:", "b:Press:start", "b:Press:end",
                             "b:Activate:"}));
    EXPECT_TRUE(t.ui->input.contacts.empty());
}

TEST(UiInputGestureTest, TravelBeyondTheToleranceStopsActivation) {
    struct Case {
        const char* source;
        float travel;
        bool activates;
    };
    // The limits are inclusive: 10 units for touch and 6 for the mouse still activate, a hundredth
    // more does not.
    const Case cases[] = {{"touch", 10.0f, true}, {"touch", 10.01f, false}, {"mouse", 6.0f, true},
                          {"mouse", 6.01f, false}};
    for (const Case& c : cases) {
        InputUi t;
        const int32_t button = t.box(-1, {0, 0}, {200, 200});
        t.handle(button, {K::Press, K::Activate}, "b");
        t.press({50, 50}, 0, c.source, "1");
        t.move({50 + c.travel / 2, 50}, 10, c.source, "1");
        t.move({50 + c.travel, 50}, 20, c.source, "1");
        // Returns to the start before the release. Activation depends on the greatest travel
        // during the contact and not on the distance at the end, so going out 10.01 and back still
        // rules it out for touch.
        t.move({50, 50}, 30, c.source, "1");
        t.release({50, 50}, 40, c.source, "1");
        Log expected{"b:Press:start", "b:Press:change", "b:Press:change", "b:Press:change", "b:Press:end"};
        if (c.activates) {
            expected.push_back("b:Activate:");
        }
        EXPECT_EQ(t.take(), expected) << c.source << " " << c.travel;
    }
}

TEST(UiInputGestureTest, LongPressFiresFromAdvanceAndReplacesActivation) {
    InputUi t;
    const int32_t button = t.box(-1, {0, 0}, {100, 100});
    t.handle(button, {K::Press, K::Activate, K::LongPress}, "b");
    t.press({10, 10}, 1000);
    // Pressed at 1000, so the default hold time is 500 ms.
    EXPECT_EQ(t.ui->input.deadline(), 1500.0);
    t.ui->input.advance(*t.ui, 1499);
    EXPECT_EQ(t.take(), (Log{"b:Press:start"}));
    t.ui->input.advance(*t.ui, 1500);
    EXPECT_EQ(t.take(), (Log{"b:LongPress:"}));
    // Firing clears the timer. The release at 1600 then ends the Press without an Activate, since
    // the long press has taken its place.
    EXPECT_FALSE(t.ui->input.deadline().has_value());
    t.release({10, 10}, 1600);
    EXPECT_EQ(t.take(), (Log{"b:Press:end"}));

    // Leaving the element before the time disarms it.
    t.press({10, 10}, 2000);
    // (150, 10) lies outside the button, which is 100 wide. If the timer stayed armed it would be
    // due at 2500 and fire in the advance to 2600.
    t.move({150, 10}, 2100);
    t.ui->input.advance(*t.ui, 2600);
    t.release({150, 10}, 2700);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:change", "b:Press:end"}));
}

TEST(UiInputGestureTest, AnOuterTargetTakesOverADragTheInnerAxisRefuses) {
    InputUi t;
    const int32_t outer = t.box(-1, {0, 0}, {200, 200});
    const int32_t inner = t.box(outer, {10, 10}, {100, 100});
    t.handle(outer, {K::Press, K::Drag}, "outer");
    t.handle(inner, {K::Press, K::Drag}, "inner");
    Vorel::InputOptions vertical;
    // fields marks which members of the options count, so the axis takes effect through this bit
    // together with its value.
    vertical.fields = Vorel::InputOptions::DragAxis;
    vertical.dragAxis = 'y';
    t.at(inner).inputOptions = vertical;
    t.press({20, 20}, 0);
    // Moves by (20, 2), mostly along x. The inner element accepts drags along y alone, so the
    // outer one takes the contact over, with a Press start of its own before the Drag.
    t.move({40, 22}, 10);
    t.move({50, 22}, 20);
    t.release({50, 22}, 30);
    EXPECT_EQ(t.take(), (Log{"inner:Press:start", "inner:Press:cancel:superseded", "outer:Press:start",
                             "outer:Drag:start", "outer:Press:change", "outer:Drag:change", "outer:Press:change",
                             "outer:Drag:change", "outer:Drag:end", "outer:Press:end"}));
    // Index 3 is outer:Drag:start. Its displacement counts from the original press at (20, 20),
    // not from the takeover, and targetId keeps the element that was hit first. The local position
    // is relative to the owner; measured from the inner corner it would be (30, 12).
    const Vorel::InputEvent& start = t.seen[3];
    EXPECT_EQ(start.displacement, Point(20, 2));
    EXPECT_EQ(start.ownerId, outer);
    EXPECT_EQ(start.targetId, inner);
    EXPECT_EQ(start.local, Point(40, 22));
}

TEST(UiInputGestureTest, ARepeatedPressRestartsTheContact) {
    InputUi t;
    const int32_t button = t.box(-1, {0, 0}, {100, 100});
    t.handle(button, {K::Press}, "b");
    t.press({10, 10}, 0);
    // No release came in between, so the old contact is cancelled before the new one starts.
    // Handlers thus see each start matched by an end or cancel, and the map does not grow.
    t.press({12, 10}, 5);
    EXPECT_EQ(t.take(), (Log{"b:Press:start", "b:Press:cancel:restarted", "b:Press:start"}));
    EXPECT_EQ(t.ui->input.contacts.size(), 1u);
}

TEST(UiInputGestureTest, PressesOutsideEveryTargetCreateNoContact) {
    InputUi t;
    const int32_t hoverOnly = t.box(-1, {0, 0}, {100, 100});
    t.handle(hoverOnly, {K::Hover, K::Scroll}, "h");
    // Hover and Scroll handlers alone do not make an element a target for presses.
    t.press({10, 10}, 0);
    EXPECT_TRUE(t.ui->input.contacts.empty());
    // Only the buttons the options accept count.
    t.handle(hoverOnly, {K::Press}, "h");
    auto press = InputUi::sample(InputSample::Press, {10, 10}, 1);
    // Button 1 is not accepted by the default options, so the press goes through unconsumed.
    press.button = 1;
    EXPECT_FALSE(t.ui->input.dispatch(*t.ui, press));
    EXPECT_TRUE(t.ui->input.contacts.empty());
    // With blockInput the same press is reported as consumed, although the element still has no
    // use for button 1.
    Vorel::InputOptions blocking;
    blocking.blockInput = true;
    blocking.fields = Vorel::InputOptions::BlockInput;
    t.at(hoverOnly).inputOptions = blocking;
    EXPECT_TRUE(t.ui->input.dispatch(*t.ui, press));
}

TEST(UiInputGestureTest, WindowTargetsTakePressesNoElementWants) {
    InputUi t;
    int keyA = 0;
    int keyB = 0;
    t.windowHandlers(&keyA, {K::Press, K::Activate}, "winA");
    t.windowHandlers(&keyB, {K::Press}, "winB");
    // Window handler sets are called in ascending order of their key addresses. Which of two local
    // variables lies lower is up to the compiler, so the expected order is worked out at run time.
    const auto first = &keyA < &keyB ? "winA" : "winB";
    const auto second = &keyA < &keyB ? "winB" : "winA";
    t.press({10, 10}, 0);
    t.release({10, 10}, 1);
    Log log = t.take();
    // Guards the indexing below, which would read past the end of a shorter log.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[0], std::string(first) + ":Press:start");
    EXPECT_EQ(log[1], std::string(second) + ":Press:start");
    EXPECT_EQ(log.back(), "winA:Activate:");
    // A window target has no element; its events carry owner 0.
    EXPECT_EQ(t.seen.back().ownerId, 0);
}

// Each case alters the state directly instead of calling destroyElement or detach, so no
// cancellation is requested and advance has to notice the loss itself. Drag is cancelled before
// Press, the reverse of the order in which they started, and both events must arrive even when the
// element that held the handlers has been erased.
TEST(UiInputGestureTest, ContactsOfVanishedOwnersAreCancelledOnAdvance) {
    struct Case {
        const char* name;
        void (*breakIt)(InputUi&, int32_t root, int32_t leaf);
    };
    const Case cases[] = {
        {"destroyed", [](InputUi& t, int32_t, int32_t leaf) { t.ui->elements.erase(leaf); }},
        {"disabled ancestor", [](InputUi& t, int32_t root, int32_t) { t.at(root).enabled = false; }},
        {"no longer attached", [](InputUi& t, int32_t, int32_t) { t.ui->roots.clear(); }},
    };
    for (const Case& c : cases) {
        InputUi t;
        const int32_t root = t.box(-1, {0, 0}, {100, 100});
        const int32_t leaf = t.box(root, {0, 0}, {50, 50});
        t.handle(leaf, {K::Press, K::Drag}, "leaf");
        t.press({10, 10}, 0);
        // Travels 20 units, enough to start a Drag on top of the Press.
        t.move({30, 10}, 1);
        t.take();
        c.breakIt(t, root, leaf);
        t.ui->input.advance(*t.ui, 2);
        EXPECT_EQ(t.take(), (Log{"leaf:Drag:cancel:owner-unavailable", "leaf:Press:cancel:owner-unavailable"}))
            << c.name;
        EXPECT_TRUE(t.ui->input.contacts.empty()) << c.name;
    }
}

TEST(UiInputGestureTest, EventsCarryCanvasAndLocalPositions) {
    InputUi t(Point(400, 400));
    // An output width of 400 over a reference width of 200 gives a scale of 2. The press at (100,
    // 40) is therefore (50, 20) on the canvas and, less the leaf's corner at (20, 10), (30, 10)
    // locally; position keeps the unscaled value.
    t.ui->setUiScaling(Point(200, 200), Vorel::UserInterface::UiScaleMode::MatchWidth);
    const int32_t root = t.box(-1, {0, 0}, {200, 200});
    const int32_t leaf = t.box(root, {20, 10}, {60, 60});
    t.handle(leaf, {K::Press, K::Transform}, "leaf");
    auto press = InputUi::sample(InputSample::Press, {100, 40}, 7);
    press.pressure = 0.5f;
    press.windowId = 3;
    press.modifiers = 2;
    t.ui->input.dispatch(*t.ui, press);
    // One event only: a single pointer starts no Transform.
    ASSERT_EQ(t.events.size(), 1u);
    const Vorel::InputEvent& e = t.events[0];
    EXPECT_EQ(e.canvas, Point(50, 20));
    EXPECT_EQ(e.local, Point(30, 10));
    EXPECT_EQ(e.position, Point(100, 40));
    EXPECT_EQ(e.button, "primary");
    EXPECT_EQ(e.pointerIds, std::vector<std::string>{"mouse:mouse:mouse"});
    EXPECT_EQ(e.windowId, 3u);
    EXPECT_EQ(e.modifiers, 2u);
    EXPECT_TRUE(e.inside);
    EXPECT_EQ(e.pressure, 0.5f);
    // An event for a destroyed owner is relative to the stored origin; a
    // transform event carries no contact details.
    const Vorel::UiInput::Contact contact = t.ui->input.contacts.begin()->second;
    t.ui->elements.erase(leaf);
    const Vorel::InputEvent later = t.ui->input.event(*t.ui, contact, K::Transform, "change");
    EXPECT_EQ(later.local, Point(30, 10));
    EXPECT_FALSE(later.pressure.has_value());
    EXPECT_FALSE(later.inside);
}

TEST(UiInputGestureTest, InputVocabularyDefaults) {
    const InputSample sample;
    EXPECT_EQ(sample.kind, InputSample::Move);
    EXPECT_EQ(sample.windowId, 0u);
    EXPECT_EQ(sample.button, 0);
    EXPECT_TRUE(sample.hasPosition);
    EXPECT_EQ(sample.deltaUnit, "pixel");
    EXPECT_EQ(sample.axisSource, "unknown");
    EXPECT_EQ(sample.cancelReason, "canceled");
    EXPECT_GT(sample.timestamp, 0.0);

    Vorel::InputOptions base;
    Vorel::InputOptions override;
    override.fields = Vorel::InputOptions::MouseTolerance;
    override.mouseTolerance = 1.0f;
    // Set without its bit in fields, so the merge ignores 99 and keeps the base value of 10.
    override.touchTolerance = 99.0f;
    const Vorel::InputOptions merged = Vorel::effectiveInputOptions(base, override);
    EXPECT_EQ(merged.mouseTolerance, 1.0f);
    EXPECT_EQ(merged.touchTolerance, 10.0f);
    // 127 has the seven lowest bits set, so the merged options carry more marks than the one bit
    // the override brought.
    EXPECT_EQ(merged.fields, 127u);
    EXPECT_EQ(Vorel::effectiveInputOptions(base, std::nullopt).mouseTolerance, 6.0f);

    // Bit 5 answers for button 9, so a button's number is not simply its bit position. Button 4 is
    // not covered by this bit, and a negative number is refused.
    base.buttons = 1u << 5;
    EXPECT_TRUE(base.acceptsButton(9));
    EXPECT_FALSE(base.acceptsButton(4));
    EXPECT_FALSE(base.acceptsButton(-3));
}

TEST(UiInputGestureTest, PathAndInsideUseTheCanvas) {
    InputUi t(Point(100, 50));
    const int32_t root = t.box(-1, {0, 0}, {100, 50});
    const int32_t leaf = t.box(root, {0, 0}, {10, 10});
    // path is called here without a dispatch, so the bounds are laid out by hand first.
    t.ui->performLayout();
    // The path runs from the innermost element outwards and ends at the fixture's top element.
    EXPECT_EQ(t.ui->input.path(*t.ui, {5, 5}), (std::vector<int32_t>{leaf, root, t.top}));
    // With both boxes out of hit testing the top element alone does not make a path.
    t.at(root).hitTarget = false;
    t.at(leaf).hitTarget = false;
    EXPECT_TRUE(t.ui->input.path(*t.ui, {5, 5}).empty());
    // A contact built by hand, with no element set, is tested against the 100 x 50 canvas. The
    // range is half open: x = 100 is already outside, while (0, 0) is inside.
    Vorel::UiInput::Contact contact;
    contact.sample.position = Point(100, 10);
    EXPECT_FALSE(t.ui->input.inside(*t.ui, contact, 0));
    contact.sample.position = Point(0, 0);
    EXPECT_TRUE(t.ui->input.inside(*t.ui, contact, 0));
}

} // namespace
