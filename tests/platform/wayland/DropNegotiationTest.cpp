// How an incoming drag is answered as it moves over a window's elements.
#include "platform/wayland/DropNegotiation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives the negotiation of an incoming drag directly, without a compositor. A drag is entered
// with a serial, whether its offer speaks actions, the source's actions and the compositor's
// chosen action; each motion then yields up to three results: a leave for the old element, an
// answer for the source and an event for the window. The state carries over from motion to motion,
// so the order of the moves in a table matters. Later tests end the drag by leaving or dropping.
const std::vector<std::string> offered{"text/uri-list", "text/plain"};

// The local x is twice the element's number, 10 for element 5, so a mix-up of targets or with the
// window's own coordinates shows.
TeskDrag::Target target(int32_t element, std::vector<std::string> types, uint32_t actions = 1) {
    return {element, std::move(types), actions, 2.0f * static_cast<float>(element), 1.0f};
}

// One motion and what it must send: "" for no leave, answer or event.
struct Move {
    TeskDrag::Target target;
    uint32_t sourceActions;
    // -1 can't serve as the mark for no leave, since it is the element number of a target that is
    // no element.
    int32_t leaveElement; // -2: no "leave"
    // An empty string differs from nullptr: it is an answer that withdraws the earlier acceptance.
    const char* answerType; // nullptr: no answer
    uint32_t answerActions;
    const char* event;
};

// Feeds the moves to one drag in order. A failed ASSERT returns from here, so the moves after it,
// which build on that state, are not tried.
void play(DropNegotiation& drag, const std::vector<Move>& moves, bool speaksActions) {
    float x = 0;
    for (const auto& move : moves) {
        x += 10;
        // Set before the update, because the answer to this motion must already reflect the
        // source's new actions.
        drag.setSourceActions(move.sourceActions);
        const auto step = drag.update(x, 5, move.target, &offered);
        const std::string where = "move to x=" + std::to_string(x);
        ASSERT_EQ(step.leave.has_value(), move.leaveElement != -2) << where;
        if (step.leave) {
            EXPECT_EQ(step.leave->phase, "leave");
            EXPECT_EQ(step.leave->elementId, move.leaveElement) << where;
            // The leave carries the position of the motion that caused it, not the last one inside
            // the element.
            EXPECT_EQ(step.leave->x, x) << where;
            EXPECT_EQ(step.leave->action, 0u);
            EXPECT_TRUE(step.leave->mimeTypes.empty());
        }
        ASSERT_EQ(step.answer.has_value(), move.answerType != nullptr) << where;
        if (step.answer) {
            EXPECT_EQ(step.answer->serial, 77u);
            EXPECT_EQ(step.answer->mimeType, move.answerType) << where;
            EXPECT_EQ(step.answer->sendActions, speaksActions);
            EXPECT_EQ(step.answer->actions, move.answerActions) << where;
            // A preferred action outside the accepted ones is a protocol error.
            EXPECT_EQ(step.answer->preferred & ~step.answer->actions, 0u) << where;
            // Nothing is preferred exactly when nothing is accepted, as in a withdrawal.
            EXPECT_EQ(step.answer->preferred == 0, step.answer->actions == 0) << where;
        }
        ASSERT_EQ(step.event.has_value(), *move.event != '\0') << where;
        if (step.event) {
            EXPECT_EQ(step.event->phase, move.event) << where;
            EXPECT_EQ(step.event->elementId, move.target.elementId);
            EXPECT_EQ(step.event->localX, move.target.localX);
            EXPECT_EQ(step.event->mimeTypes, offered);
        }
    }
}

// Element 4 takes only a type that isn't offered, so it is passed over silently. Moving off
// element 5 withdraws once; the second motion over nothing sends nothing more.
TEST(DropNegotiation, AcceptsOnlyWhereAnElementTakesAnOfferedTypeAndAction) {
    DropNegotiation drag;
    drag.enter(77, true, 3u, 1u);
    play(drag,
         {
             {target(4, {"image/png"}), 3, -2, nullptr, 0, ""},
             {target(5, {"image/png", "text/plain"}), 3, -2, "text/plain", 1, "enter"},
             {target(-1, {}), 3, 5, "", 0, ""},
             {target(-1, {}), 3, -2, nullptr, 0, ""},
         },
         true);
}

// The accepted actions are those the element and the source share. When the source goes from 3 to
// 1, 3 & 1 gives 1 and a new answer is due; when the element then narrows to 1 the result is still
// 1, so none is sent.
TEST(DropNegotiation, OverOnEveryMotionAndAcceptAgainOnlyWhenTheActionsChange) {
    DropNegotiation drag;
    drag.enter(77, true, 3u, 1u);
    play(drag,
         {
             {target(5, {"text/plain"}, 3), 3, -2, "text/plain", 3, "enter"},
             {target(5, {"text/plain"}, 3), 3, -2, nullptr, 0, "over"},
             {target(5, {"text/plain"}, 3), 1, -2, "text/plain", 1, "over"},
             {target(5, {"text/plain"}, 1), 1, -2, nullptr, 0, "over"},
             // Another element: the first is left before the second is entered.
             {target(6, {"text/uri-list"}, 1), 1, 5, "text/uri-list", 1, "enter"},
             // No action in common: nothing is accepted.
             {target(6, {"text/uri-list"}, 2), 1, 6, "", 0, ""},
         },
         true);
}

TEST(DropNegotiation, AnOfferWithoutActionsGetsNoActionsAndPrefersCopy) {
    DropNegotiation drag;
    drag.enter(77, false, std::nullopt, std::nullopt);
    const auto step = drag.update(1, 2, target(5, {"text/plain"}, 3), &offered);
    ASSERT_TRUE(step.answer);
    EXPECT_FALSE(step.answer->sendActions);
    EXPECT_EQ(step.answer->actions, 1u) << "the source's actions default to copy";
    EXPECT_EQ(step.answer->preferred, 1u);
    ASSERT_TRUE(step.event);
    EXPECT_EQ(step.event->action, 1u);
    EXPECT_FALSE(drag.refusesDrop());
    EXPECT_FALSE(drag.finishesDrop());
}

// The source's 6 and the element's 7 share move and ask; ask is dropped, which leaves 2.
TEST(DropNegotiation, PrefersMoveOnlyWithoutCopyAndIgnoresAsk) {
    DropNegotiation drag;
    drag.enter(77, true, 6u, 2u);
    const auto step = drag.update(1, 2, target(5, {"text/plain"}, 7), &offered);
    ASSERT_TRUE(step.answer);
    EXPECT_EQ(step.answer->actions, 2u);
    EXPECT_EQ(step.answer->preferred, 2u);
    EXPECT_EQ(step.event->action, 2u) << "the compositor's action";
}

TEST(DropNegotiation, AnOfferWithoutTypesIsNotAccepted) {
    DropNegotiation drag;
    drag.enter(77, true, 1u, 1u);
    const auto step = drag.update(1, 2, target(5, {"text/plain"}), nullptr);
    EXPECT_FALSE(step.answer);
    EXPECT_FALSE(step.event);
    EXPECT_TRUE(drag.refusesDrop());
    // No element was entered, so there is none to leave.
    EXPECT_FALSE(drag.leave());
}

// An offer action of 0 refuses the drop only if the offer speaks actions. In the last case the
// action is fine, but no type was agreed.
TEST(DropNegotiation, ADropNeedsATypeAndOnOffersWithActionsAnAction) {
    const struct {
        bool speaksActions;
        uint32_t offerAction;
        bool accepts;
        bool refused;
    } cases[] = {
        {true, 1, true, false}, {true, 0, true, true}, {false, 0, true, false}, {true, 1, false, true},
    };
    for (const auto& c : cases) {
        DropNegotiation drag;
        drag.enter(77, c.speaksActions, 1u, c.offerAction);
        drag.update(3, 4, target(5, {c.accepts ? "text/plain" : "image/png"}), &offered);
        EXPECT_EQ(drag.refusesDrop(), c.refused) << c.speaksActions << c.offerAction << c.accepts;
    }
}

TEST(DropNegotiation, LeaveAndDropCarryTheLastTarget) {
    DropNegotiation drag;
    drag.enter(77, true, 3u, 0u);
    drag.update(3, 4, target(5, {"text/plain"}), &offered);
    // The action comes after the last motion, and the drop below must still report it.
    drag.setOfferAction(2);
    const auto left = drag.leave();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->elementId, 5);
    EXPECT_EQ(left->x, 3);
    EXPECT_EQ(left->y, 4);
    EXPECT_EQ(left->mimeType, "text/plain");

    // The drop follows a leave here, so leaving must keep the target and the type for it.
    const auto dropped = drag.drop({'h', 'i'});
    EXPECT_EQ(dropped.phase, "drop");
    EXPECT_EQ(dropped.elementId, 5);
    EXPECT_EQ(dropped.localX, 10);
    EXPECT_EQ(dropped.mimeType, "text/plain");
    EXPECT_TRUE(dropped.mimeTypes.empty());
    EXPECT_EQ(dropped.data, (std::vector<uint8_t>{'h', 'i'}));
    EXPECT_EQ(dropped.action, 2u);
    EXPECT_TRUE(drag.finishesDrop());
    drag.setOfferAction(0);
    EXPECT_EQ(drag.drop({}).action, 1u) << "no action announced counts as copy";
}

} // namespace
