/*
 * Follows hover episodes as pointers move across nested elements and the bare window. An episode
 * runs from enter to leave under one interactionId, and the tests compare these ids to tell a
 * continued episode from a new one. Where one sample affects both nested elements, enters run from
 * the outside in, moves and leaves from the inside out.
 */
#include "tests/ui/InputFixture.h"

#include <gtest/gtest.h>

namespace {

using UiTest::InputUi;
using UiTest::Log;
using Vorel::InputSample;
using K = Vorel::InputKind;

// A (0,0)-(100,100) holds B (0,0)-(50,50), both with Hover handlers; the
// window, 300 x 300, has a Hover handler set.
struct HoverUi : InputUi {
    // Members are initialised in declaration order, so a has to stay before b, which takes it as
    // its parent.
    int32_t a = box(-1, {0, 0}, {100, 100});
    int32_t b = box(a, {0, 0}, {50, 50});
    // Its address is what counts: it identifies the window's handler set, both here and in
    // cancelInput.
    int windowKey = 0;

    HoverUi() {
        handle(a, {K::Hover}, "A");
        handle(b, {K::Hover}, "B");
        windowHandlers(&windowKey, {K::Hover}, "win");
        ui->setOutputSize(Point(300, 300));
    }
    // Reads the batch fetched by the last take(). at() throws on a missing index, so a short batch
    // fails the test instead of reading past the end.
    std::string idOf(size_t index) const { return seen.at(index).interactionId; }
};

TEST(UiInputHoverTest, EnteringAChildKeepsTheParentEpisode) {
    HoverUi t;
    t.move({70, 70}, 0);
    EXPECT_EQ(t.take(), (Log{"A:Hover:enter", "A:Hover:move"}));
    const std::string episodeA = t.idOf(0);
    EXPECT_EQ(t.idOf(1), episodeA);

    t.move({10, 10}, 1);
    EXPECT_EQ(t.take(), (Log{"B:Hover:enter", "B:Hover:move", "A:Hover:move"}));
    EXPECT_EQ(t.idOf(2), episodeA);
    // Index 0 is now B's enter, since seen starts over with each take().
    EXPECT_NE(t.idOf(0), episodeA);
    EXPECT_EQ(t.idOf(1), t.idOf(0));

    t.move({200, 200}, 2);
    // The window's enter comes without a move in the same sample, unlike that of an element.
    EXPECT_EQ(t.take(), (Log{"B:Hover:leave", "A:Hover:leave", "win:Hover:enter"}));
    EXPECT_FALSE(t.seen[0].inside);
    EXPECT_FALSE(t.seen[1].inside);
    EXPECT_TRUE(t.seen[2].inside);
    EXPECT_EQ(t.seen[2].targetId, -1);
    EXPECT_EQ(t.seen[2].ownerId, 0);
}

TEST(UiInputHoverTest, InteractiveElementsEndWindowHover) {
    HoverUi t;
    // Leaves A without handlers, so at (70, 70) the window's episode goes on.
    t.at(t.a).handlers = {};
    t.handle(t.b, {K::Press}, "B");
    t.move({200, 200}, 0);
    t.move({70, 70}, 1);
    EXPECT_EQ(t.take(), (Log{"win:Hover:enter", "win:Hover:move"}));
    const std::string episode = t.idOf(0);
    t.move({10, 10}, 2);
    EXPECT_EQ(t.take(), (Log{"B:Hover:enter", "B:Hover:move", "win:Hover:leave"}));
    EXPECT_EQ(t.idOf(2), episode);
    // A Scroll handler alone does not stop window hover; a new episode gets a new id.
    t.at(t.b).handlers = {};
    t.at(t.b).handlers[Vorel::kindIndex(K::Scroll)] = t.recorder("B");
    t.move({12, 10}, 3);
    EXPECT_EQ(t.take(), (Log{"win:Hover:enter"}));
    EXPECT_NE(t.idOf(0), episode);
}

TEST(UiInputHoverTest, LeaveSamplesEndEveryEpisodeWithoutMoves) {
    HoverUi t;
    t.move({10, 10}, 0);
    t.take();
    auto leave = InputUi::sample(InputSample::Leave, {}, 1);
    leave.hasPosition = false;
    t.ui->input.dispatch(*t.ui, leave);
    EXPECT_EQ(t.take(), (Log{"B:Hover:leave", "A:Hover:leave"}));
    // The sample had no position of its own, so the leave repeats the last known one.
    EXPECT_EQ(t.seen.back().position, Point(10, 10));
    t.move({200, 200}, 2);
    t.take();
    leave.pointerId = "*";
    t.ui->input.dispatch(*t.ui, leave);
    EXPECT_EQ(t.take(), (Log{"win:Hover:leave"}));
}

TEST(UiInputHoverTest, DestroyedElementsStillSeeTheirLeave) {
    HoverUi t;
    t.move({10, 10}, 0);
    t.take();
    // Erased directly, without destroyElement, so no cancellation is requested and the next move
    // has to discover the loss.
    t.ui->elements.erase(t.b);
    t.move({11, 10}, 1);
    EXPECT_EQ(t.take(), (Log{"B:Hover:leave", "A:Hover:move"}));
    EXPECT_EQ(t.seen[0].ownerId, t.b);
}

TEST(UiInputHoverTest, PointersHoverIndependently) {
    HoverUi t;
    auto first = InputUi::sample(InputSample::Move, {10, 10}, 0);
    auto second = first;
    // Source and pointer id stay the same; a different device is enough to make this another
    // pointer.
    second.device = "other-mouse";
    second.position = Point(70, 70);
    t.ui->input.dispatch(*t.ui, first);
    t.ui->input.dispatch(*t.ui, second);
    EXPECT_EQ(t.take(),
              (Log{"A:Hover:enter", "B:Hover:enter", "B:Hover:move", "A:Hover:move", "A:Hover:enter", "A:Hover:move"}));
    // Indices 0 and 4 are the two enters of A: both pointers are over it at once, each with its
    // own episode.
    EXPECT_NE(t.idOf(0), t.idOf(4));
    // Touch never hovers.
    t.move({10, 10}, 1, "touch", "3");
    EXPECT_TRUE(t.take().empty());
}

TEST(UiInputHoverTest, CancellingAnElementEndsItsHoverUntilTheNextMove) {
    HoverUi t;
    t.move({10, 10}, 0);
    t.take();
    t.ui->cancelInput("owner-detached", t.b, nullptr);
    EXPECT_EQ(t.take(), (Log{"B:Hover:leave"}));
    // The reason given to cancelInput is not passed on; hover ends with a plain leave.
    EXPECT_TRUE(t.seen.back().reason.empty());
    t.move({11, 10}, 1);
    EXPECT_EQ(t.take(), (Log{"B:Hover:enter", "B:Hover:move", "A:Hover:move"}));

    // Everything: every episode ends and every pointer is forgotten.
    t.ui->cancelInput("options-changed", -1, nullptr);
    EXPECT_EQ(t.take(), (Log{"B:Hover:leave", "A:Hover:leave"}));
    EXPECT_TRUE(t.ui->input.hoverSamples.empty());
    t.move({11, 10}, 2);
    EXPECT_EQ(t.take(), (Log{"A:Hover:enter", "B:Hover:enter", "B:Hover:move", "A:Hover:move"}));

    // A window owner key ends that owner's window hover only.
    t.move({200, 200}, 3);
    t.take();
    // A different address means a different owner, so the first call below leaves the window's
    // episode alone.
    int otherKey = 0;
    t.ui->cancelInput("registration-changed", 0, &otherKey);
    EXPECT_TRUE(t.take().empty());
    t.ui->cancelInput("registration-changed", 0, &t.windowKey);
    EXPECT_EQ(t.take(), (Log{"win:Hover:leave"}));
}

} // namespace
