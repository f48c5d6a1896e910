// The text input against the test compositor's input method: the state
// sent on focus, edits delivered with the field's id, and focus leaving.
#include "WaylandFixture.h"

#include <gtest/gtest.h>

#include <wayland-client.h>

#include <string>
#include <vector>

namespace TeskTest {
namespace {

class TextInputSession : public WaylandFixture {
protected:
    // A mapped toplevel, which the compositor focuses; state is set before
    // it maps.
    std::unique_ptr<WaylandClient> openWindow(const std::string& appId,
                                              const TextInputState& state = {}) {
        // The order matters: set_text_input() returns false without a text input to send through,
        // so the session must have one first, and the state has to be in place before present()
        // maps the window and brings the focus.
        auto window = makeClient();
        EXPECT_TRUE(window->initialize_xdg_window(300, 200, "", appId, ""));
        EXPECT_TRUE(pumpUntil([&] { return window->configured(); }));
        EXPECT_TRUE(pumpUntil([&] { return session_->textInput().exists(); }));
        EXPECT_TRUE(window->set_text_input(state, false));
        present(*window);
        EXPECT_TRUE(control().waitFor("mapped app_id=" + appId));
        // Set after mapping, so edits are recorded from here on. Windows opened by one test share
        // edits_ and ids_, which keeps their edits in order of arrival but does not tell which
        // window got them.
        window->on_text_input_edit = [this](const TextInputEdit& edit, uint32_t inputId) {
            edits_.push_back(edit);
            ids_.push_back(inputId);
        };
        return window;
    }
    static TextInputState field(int32_t id, const std::string& text, int32_t cursor) {
        TextInputState state;
        state.enabled = true;
        state.inputId = id;
        state.hasSurroundingText = true;
        state.surroundingText = text;
        state.cursor = cursor;
        state.anchor = cursor;
        // A value other than the default, so that a test can tell a purpose that was sent from one
        // that was left out.
        state.contentPurpose = 2;
        return state;
    }
    bool focused(const WaylandClient& window) {
        // Compares surfaces, so focus on another window of the same session does not count.
        return pumpUntil([&] { return session_->textInput().focus() == window.surface(); });
    }

    std::vector<TextInputEdit> edits_;
    std::vector<uint32_t> ids_;
};

TEST_F(TextInputSession, AStateSetWithoutFocusIsSentAtTheNextFocus) {
    auto window = openWindow("org.tesk.text", field(9, "hello", 5));
    ASSERT_TRUE(focused(*window));
    ASSERT_TRUE(control().waitFor("text-input"));
    const CompositorAnswer text = control().run("text");
    EXPECT_EQ(text.text("surrounding"), "hello");
    EXPECT_EQ(text.integer("cursor"), 5);
    EXPECT_EQ(text.integer("purpose"), 2);

    window->set_text_input(field(9, "hello!", 6), false);
    // The roundtrip returns once the compositor has handled the requests sent before it; without
    // it the control query could still see the old text.
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("text").text("surrounding"), "hello!");
    // C0 80 is an overlong form, so the whole state is refused and the previous one with "hello!"
    // stays in place.
    EXPECT_FALSE(window->set_text_input(field(9, "bad \xC0\x80", 0), false));
    EXPECT_EQ(window->text_input_state().surroundingText, "hello!") << "a refused state is not kept";
}

TEST_F(TextInputSession, EditsReachTheFocusedWindowWithItsFieldAndLeaveClearsThePreedit) {
    auto window = openWindow("org.tesk.text");
    ASSERT_TRUE(focused(*window));
    ASSERT_TRUE(window->set_text_input(field(4, "", 0), false));
    ASSERT_TRUE(control().waitFor("text-input"));
    control().run("text preedit " + CompositorControl::quote("pre"));
    control().run("text commit " + CompositorControl::quote("typed"));
    control().run("text delete 2 1");
    // Each control command ends in an edit of its own, so three commands give three edits instead
    // of one merged edit.
    ASSERT_TRUE(pumpUntil([&] { return edits_.size() == 3; }));
    EXPECT_EQ(edits_[0].preedit, "pre");
    // The preedit cursor stands behind the three bytes of "pre".
    EXPECT_EQ(edits_[0].cursorBegin, 3);
    EXPECT_EQ(edits_[1].text, "typed");
    EXPECT_EQ(edits_[2].beforeLength, 2u);
    EXPECT_EQ(edits_[2].afterLength, 1u);
    EXPECT_EQ(ids_, (std::vector<uint32_t>{4, 4, 4}));

    // Mapping a second window takes the focus from the first, which then gets a fourth, empty
    // edit. Without it the unfinished preedit would stay visible in a window that no longer
    // receives input.
    auto other = openWindow("org.tesk.other");
    ASSERT_TRUE(pumpUntil([&] { return edits_.size() == 4; }));
    EXPECT_EQ(edits_.back(), TextInputEdit{}) << "leaving clears what the window shows";
}

TEST_F(TextInputSession, ADisabledStateTurnsTheInputMethodOff) {
    auto window = openWindow("org.tesk.text");
    ASSERT_TRUE(focused(*window));
    ASSERT_TRUE(window->set_text_input(field(1, "abc", 1), true));
    ASSERT_TRUE(control().waitFor("text-input"));
    // A default state is disabled, and passing it is accepted like any other state; the focus
    // stays where it is while the input method is switched off.
    ASSERT_TRUE(window->set_text_input(TextInputState{}, false));
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("text").integer("enabled"), 0);
}

TEST_F(TextInputSession, ADetachedWindowTurnsTheInputMethodOffForTheNext) {
    // Opened first, so that the second window takes the focus from it and it is still there to
    // receive the focus later. Its own state is the disabled default.
    auto other = openWindow("org.tesk.other");
    auto window = openWindow("org.tesk.text");
    ASSERT_TRUE(focused(*window));
    ASSERT_TRUE(window->set_text_input(field(3, "abc", 1), false));
    ASSERT_TRUE(control().waitFor("text-input"));
    // Destroying the client has to clear the session's focus as well, or it would keep pointing to
    // a surface that no longer exists.
    window.reset();
    EXPECT_EQ(session_->textInput().focus(), nullptr);
    // The disable went out with the window, so the window the focus moves to
    // does not inherit an enabled input method.
    control().run("window app_id=org.tesk.other focus");
    ASSERT_TRUE(focused(*other));
    wl_display_roundtrip(session_->globals().display);
    EXPECT_EQ(control().run("text").integer("enabled"), 0);
}

TEST_F(TextInputSession, AWithdrawnManagerClearsWhatTheWindowShows) {
    auto window = openWindow("org.tesk.text");
    ASSERT_TRUE(focused(*window));
    ASSERT_TRUE(window->set_text_input(field(6, "", 0), false));
    ASSERT_TRUE(control().waitFor("text-input"));
    control().run("text preedit " + CompositorControl::quote("pre"));
    ASSERT_TRUE(pumpUntil([&] { return edits_.size() == 1; }));
    control().run("text withdraw");
    ASSERT_TRUE(pumpUntil([&] { return !session_->textInput().exists(); }));
    // Checked without pumping again: by the time the text input is gone, the clearing edit must
    // already have been delivered, still with the id of field 6.
    ASSERT_EQ(edits_.size(), 2u);
    EXPECT_EQ(edits_.back(), TextInputEdit{});
    EXPECT_EQ(ids_.back(), 6u);
    // False has two outcomes for the stored state: here the state is valid and kept although it
    // cannot be sent, while a malformed one is refused and leaves the old state in place.
    EXPECT_FALSE(window->set_text_input(field(6, "x", 1), false)) << "nothing to send it through";
    EXPECT_EQ(window->text_input_state().surroundingText, "x") << "kept for a later manager";
}

} // namespace
} // namespace TeskTest
