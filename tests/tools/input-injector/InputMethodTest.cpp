/*
 * Checks the text side of the injector: composing text, commits and deletions sent as an input
 * method must reach the window's text input unchanged and in order. The shared fixture starts with
 * text input already enabled, so text can be sent at once. The remaining cases cover refusals: a
 * second input method on the seat, an injector created without one, and a window where no text
 * input becomes active.
 */
#include "CaseName.h"
#include "InjectionSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace TeskTest {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class InputMethodTest : public ::testing::Test {
protected:
    InputInjector& injector() { return session_.injector(); }
    const InputTextRecorder& text() { return session_.recorder().text(); }
    bool waitFor(const std::function<bool()>& done) { return session_.recorder().waitFor(done); }

    InjectionSession session_;
};

struct PreeditCase {
    const char* name;
    PreeditText preedit;
};

void PrintTo(const PreeditCase& c, std::ostream* out) {
    *out << c.name;
}

class InputMethodPreedit : public InputMethodTest,
                           public ::testing::WithParamInterface<PreeditCase> {};

TEST_P(InputMethodPreedit, ArrivesWithItsCursor) {
    const PreeditText& sent = GetParam().preedit;
    injector().preedit(sent.text, sent.cursorBegin, sent.cursorEnd);
    EXPECT_TRUE(waitFor([&] { return text().preedit() == sent; })) << text().preedit();
}

// Cursor positions count bytes, not characters: each character of 日本 takes three bytes in UTF-8,
// so 3 to 6 covers the second one. In "kana", 1 to 3 selects "an", 4 is the end, and -1 for both
// hides the cursor.
INSTANTIATE_TEST_SUITE_P(Texts, InputMethodPreedit,
                         ::testing::Values(PreeditCase{"CursorAtEnd", {"kana", 4, 4}},
                                           PreeditCase{"Selection", {"kana", 1, 3}},
                                           PreeditCase{"MultiByte", {"日本", 3, 6}},
                                           PreeditCase{"HiddenCursor", {"kana", -1, -1}}),
                         CaseName());

TEST_F(InputMethodTest, CommitReplacesThePreedit) {
    injector().preedit("nihon", 5, 5);
    // The preedit must have arrived before the commit is sent, or the test could not show that the
    // commit removed it.
    ASSERT_TRUE(waitFor([&] { return text().preedit().text == "nihon"; }));
    injector().commit("日本");
    ASSERT_TRUE(waitFor([&] { return !text().commits().empty(); }));
    EXPECT_THAT(text().commits(), ElementsAre("日本"));
    // A default PreeditText stands for no composing text.
    EXPECT_EQ(text().preedit(), PreeditText{});
}

TEST_F(InputMethodTest, CommitsArriveInOrder) {
    // Three commits must stay three: they may not be joined, and the space may not split the
    // second.
    for (const char* commit : {"one", "two words", "three"})
        injector().commit(commit);
    EXPECT_TRUE(waitFor([&] { return text().commits().size() == 3; }));
    EXPECT_THAT(text().commits(), ElementsAre("one", "two words", "three"));
}

TEST_F(InputMethodTest, DeletesSurroundingText) {
    // The two counts differ so that swapping them on the way would show.
    injector().deleteSurrounding(3, 1);
    EXPECT_TRUE(waitFor([&] { return !text().deletions().empty(); }));
    EXPECT_THAT(text().deletions(), ElementsAre(SurroundingDeletion{3, 1}));
}

TEST_F(InputMethodTest, ASecondInputMethodOfTheSeatIsRefused) {
    // The session's injector already holds the seat's input method. Creating a second one does not
    // throw; the refusal comes with its first text.
    InputInjector second;
    try {
        second.commit("lost");
        FAIL() << "a second input method committed";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("already has an input method"));
    }
}

TEST_F(InputMethodTest, AnInjectorWithoutInputMethodRefusesText) {
    InputInjector pointerAndKeys({.inputMethod = false});
    // This is a logic_error, as the caller turned the input method off, whereas refusals that
    // depend on the compositor are runtime_errors.
    EXPECT_THROW(pointerAndKeys.preedit("x", 1, 1), std::logic_error);
}

TEST(InputMethodWithoutTextInput, GivesUpAfterItsTimeout) {
    // Set up by hand, since InjectionSession would itself wait for text input to be enabled, and
    // here no recorder exists to enable it.
    HeadlessCompositor compositor({.kind = CompositorKind::Sway});
    compositor.exportEnvironment();
    TestToplevel window;
    window.fillWithShm(0xFF3366CC);
    // A short limit keeps the test quick, because it has to run out in full.
    InputInjector injector({.inputMethodTimeout = 100ms});
    try {
        injector.preedit("x", 1, 1);
        FAIL() << "preedit went to no text input";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("no text input became active"));
    }
}

} // namespace
} // namespace TeskTest
