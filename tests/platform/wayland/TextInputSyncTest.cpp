// Keeping the input method in step: enables, commits, done serials and the
// held-back update.
#include "platform/wayland/TextInputSync.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the requests as words: "enable", "text:<text>@cursor,anchor" ...
class RecordedRequests : public TextInputRequests {
public:
    void enable() override { sent.push_back("enable"); }
    void disable() override { sent.push_back("disable"); }
    void surroundingText(const std::string& text, int32_t cursor, int32_t anchor) override {
        sent.push_back("text:" + text + "@" + std::to_string(cursor) + "," + std::to_string(anchor));
    }
    void changeCause(uint32_t cause) override { sent.push_back("cause:" + std::to_string(cause)); }
    void contentType(uint32_t hint, uint32_t purpose) override {
        sent.push_back("content:" + std::to_string(hint) + "," + std::to_string(purpose));
    }
    void cursorRectangle(int32_t x, int32_t y, int32_t width, int32_t height) override {
        sent.push_back("rect:" + std::to_string(x) + "," + std::to_string(y) + "," +
                       std::to_string(width) + "," + std::to_string(height));
    }
    void commit() override { sent.push_back("commit"); }

    // Hands over the list and leaves it empty, so the next expectation sees only the requests sent
    // after this call.
    std::vector<std::string> take() { return std::exchange(sent, {}); }
    std::vector<std::string> sent;
};

using Words = std::vector<std::string>;

TextInputState field(int32_t id, int32_t cursor = 0) {
    TextInputState state;
    state.enabled = true;
    state.inputId = id;
    state.hasSurroundingText = true;
    state.surroundingText = "hello";
    state.cursor = cursor;
    state.anchor = cursor;
    return state;
}

class TextInputSyncTest : public ::testing::Test {
protected:
    // Must stay declared before sync, which receives it in its constructor: members are built in
    // this order and destroyed in reverse.
    RecordedRequests requests;
    TextInputSync sync{requests};
};

TEST_F(TextInputSyncTest, EnablesOnceAndSendsLaterChangesWithoutANewEnable) {
    sync.enter();
    sync.sync(field(7), false);
    EXPECT_EQ(requests.take(), (Words{"enable", "text:hello@0,0", "cause:1", "content:0,0", "commit"}));
    EXPECT_EQ(sync.stateId(), 7);

    // The serial given to done() is the number of commits the input method has seen. Answering
    // each commit keeps it in step, so the next change is sent at once instead of being held back.
    sync.done(1);
    sync.sync(field(7, 3), false);
    EXPECT_EQ(requests.take(), (Words{"text:hello@3,3", "cause:1", "content:0,0", "commit"}));

    auto withRectangle = field(7, 3);
    // Dropping the surrounding text and adding a rectangle each change the kind of content, so
    // field 7 is enabled again although its id stays the same. The request list then carries a
    // rect word and no text word.
    withRectangle.hasSurroundingText = false;
    withRectangle.hasCursorRectangle = true;
    withRectangle.cursorRectangle = {1, 2, 3, 4};
    sync.done(2);
    sync.sync(withRectangle, true);
    EXPECT_EQ(requests.take(), (Words{"enable", "cause:1", "content:0,0", "rect:1,2,3,4", "commit"}));

    sync.done(3);
    sync.sync(field(8), false);
    EXPECT_EQ(requests.take().front(), "enable") << "another field enables again";

    sync.sync(TextInputState{}, false);
    EXPECT_EQ(requests.take(), (Words{"disable", "commit"}));
    sync.sync(TextInputState{}, false);
    EXPECT_TRUE(requests.take().empty()) << "already disabled";
    // Five syncs ended in a commit: the first enable, the moved cursor, the rectangle, field 8 and
    // the disable. The second disabled state sent nothing and so did not count.
    EXPECT_EQ(sync.commits(), 5u);
}

TEST_F(TextInputSyncTest, ANewEnableIsNeededWhenTheKindOfContentChanges) {
    const auto changed = [](auto change) {
        TextInputState state = field(1);
        change(state);
        return state;
    };
    // Values that merely move, such as the cursor or the rectangle's position, can follow in a
    // plain commit. A different hint or purpose, or a text or rectangle that appears or vanishes,
    // needs a new enable. The last two rows stay false despite a changed hint, because switching
    // between enabled and disabled is not a re-enable.
    const struct {
        const char* name;
        TextInputState stored;
        TextInputState next;
        bool reenable;
    } cases[] = {
        {"cursor", field(1), field(1, 4), false},
        {"hint", field(1), changed([](auto& s) { s.contentHint = 2; }), true},
        {"purpose", field(1), changed([](auto& s) { s.contentPurpose = 2; }), true},
        {"surrounding text comes or goes", field(1), changed([](auto& s) { s.hasSurroundingText = false; }), true},
        {"cursor rectangle comes or goes", field(1), changed([](auto& s) { s.hasCursorRectangle = true; }), true},
        {"rectangle moves", changed([](auto& s) { s.hasCursorRectangle = true; }),
         changed([](auto& s) { s.hasCursorRectangle = true; s.cursorRectangle = {5, 5, 1, 9}; }), false},
        {"from disabled", TextInputState{}, changed([](auto& s) { s.contentHint = 2; }), false},
        {"to disabled", field(1), changed([](auto& s) { s.enabled = false; s.contentHint = 2; }), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextInputSync::needsReenable(c.stored, c.next), c.reenable) << c.name;
    }
}

TEST_F(TextInputSyncTest, EditsAreCollectedUntilDoneAndNullTextsAreEmpty) {
    sync.enter();
    sync.sync(field(7), false);
    sync.setPreedit("pre", 1, 2);
    sync.setCommit("commit");
    sync.setDeletion(3, 4);
    // The setters only store their part; done() hands all of it over as one edit and empties the
    // store, which is why the same serial yields an empty edit next time.
    EXPECT_EQ(sync.done(1), (TextInputEdit{"commit", "pre", 1, 2, 3, 4}));
    EXPECT_EQ(sync.done(1), TextInputEdit{}) << "an empty done delivers an empty edit";
    // Null texts turn into empty strings, while the cursor values -1 and -1 are passed on as
    // given.
    sync.setPreedit(nullptr, -1, -1);
    sync.setCommit(nullptr);
    EXPECT_EQ(sync.done(1), (TextInputEdit{"", "", -1, -1, 0, 0}));
}

TEST_F(TextInputSyncTest, DonesBeforeTheLastEnableOrWhileDisabledDeliverNothing) {
    sync.enter();
    sync.setCommit("early");
    EXPECT_FALSE(sync.done(0)) << "not enabled";
    sync.sync(field(7), false);  // commit 1
    sync.sync(field(8), false);  // a new enable at commit 2
    sync.setCommit("stale");
    // Serial 1 lies before the enable at commit 2, so this edit was meant for field 7 and must not
    // reach field 8. Serial 2 equals that commit and is accepted.
    EXPECT_FALSE(sync.done(1));
    sync.setCommit("fresh");
    EXPECT_EQ(sync.done(2)->text, "fresh") << "the stale edit was dropped";
    // Leaving ends the enabled state, so the serial that was accepted a moment ago now delivers
    // nothing.
    sync.leave();
    EXPECT_FALSE(sync.done(2));
}

TEST_F(TextInputSyncTest, AChangeWhileTheInputMethodLagsIsHeldBackUntilItCatchesUp) {
    sync.enter();
    sync.sync(field(7), false);     // commit 1
    sync.sync(field(7, 1), false);  // commit 2
    requests.take();
    // Two commits are out and serial 1 answers the first. The edit still counts because the last
    // enable was commit 1, but the input method is now known to be one commit behind.
    ASSERT_TRUE(sync.done(1)) << "an outdated edit is still delivered";
    EXPECT_FALSE(sync.resyncDue());
    sync.sync(field(7, 2), false);
    EXPECT_TRUE(requests.take().empty()) << "held back";
    EXPECT_FALSE(sync.resyncDue()) << "still behind";

    // Serial 2 matches the commit count again, since the held-back change added no commit. done()
    // sends nothing itself: it makes resyncDue() true, and the caller has to pass its state to
    // sync() once more.
    ASSERT_TRUE(sync.done(2));
    EXPECT_TRUE(sync.resyncDue());
    sync.sync(field(7, 2), false);
    EXPECT_EQ(requests.take(), (Words{"text:hello@2,2", "cause:1", "content:0,0", "commit"}));
    EXPECT_FALSE(sync.resyncDue());
}

TEST_F(TextInputSyncTest, AResetStartsTheCommitCountOver) {
    sync.enter();
    sync.sync(field(7), false);
    sync.reset();
    EXPECT_FALSE(sync.enabled());
    EXPECT_EQ(sync.commits(), 0u);
    sync.enter();
    sync.sync(field(7), false);
    EXPECT_EQ(requests.take().front(), "enable");
    // The first commit after the reset is number 1 again, so serial 1 matches. With a count that
    // ran on, it would be commit 2 and this done would be dropped as older than the enable.
    EXPECT_TRUE(sync.done(1));
}

} // namespace
