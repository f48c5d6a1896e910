// Pointer, keys and text input injected through the control socket reach
// the focused window.
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/InputRecorder.h"
#include "tests/support/wayland/TestToplevel.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <wayland-client-protocol.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace TeskTest {
namespace {

// Sends pointer, key and text commands through the control socket and checks what a real client
// window receives. Each test gets its own compositor, a window titled "input" and a recorder that
// collects the window's events. The constructor connects them, and SetUp waits until keyboard
// focus and text input have arrived before it asks where the window lies. Injection and delivery
// are asynchronous, so each test waits for the expected events before it reads them.
class InputInjectionTest : public ::testing::Test {
protected:
    InputInjectionTest() {
        // The environment has to be set before the window is made, since the client finds its
        // compositor through it.
        compositor_.exportEnvironment();
        window_ = std::make_unique<TestToplevel>("input");
        recorder_ = std::make_unique<InputRecorder>(*window_);
        window_->fillWithShm(0xff3366cc);
    }

    // The waiting is done here and not in the constructor because gtest's fatal assertions return
    // from the function, which a constructor does not allow.
    void SetUp() override {
        ASSERT_TRUE(recorder_->waitFor([&] {
            return recorder_->keyboard().focused() && recorder_->text().enabled();
        }));
        const auto info = control_.run("window title=input");
        left_ = static_cast<int>(info.integer("x"));
        top_ = static_cast<int>(info.integer("y"));
    }

    HeadlessCompositor compositor_;
    // Binds to compositor_, which must therefore be declared first. The same order destroys the
    // recorder and window before the compositor they talk to.
    CompositorControl& control_ = compositor_.control();
    std::unique_ptr<TestToplevel> window_;
    std::unique_ptr<InputRecorder> recorder_;
    int left_ = 0;
    int top_ = 0;
};

TEST_F(InputInjectionTest, PointerMotionButtonsAndScrollReachTheWindow) {
    const auto& pointer = recorder_->pointer();
    // The command takes layout coordinates while the client sees its own, so adding the window's
    // corner makes the event arrive as 10, 20.
    control_.run("pointer move " + std::to_string(left_ + 10) + " " + std::to_string(top_ + 20));
    ASSERT_TRUE(recorder_->waitFor([&] { return pointer.lastPosition().has_value(); }));
    EXPECT_EQ(*pointer.lastPosition(), (PointerPosition{10, 20}));
    EXPECT_EQ(control_.run("focus").integer("pointer"), control_.run("window title=input").integer("id"));

    // One click is a press and a release, hence two button events.
    control_.run("pointer click right");
    ASSERT_TRUE(recorder_->waitFor([&] { return pointer.buttons().size() == 2; }));
    EXPECT_EQ(pointer.buttons()[0], (ButtonEvent{BTN_RIGHT, true}));
    EXPECT_EQ(pointer.buttons()[1], (ButtonEvent{BTN_RIGHT, false}));

    // With a discrete step the scroll arrives as a wheel event; the second one, without a step,
    // arrives as continuous with a step count of 0.
    control_.run("pointer scroll vertical 15 discrete 1");
    control_.run("pointer scroll horizontal -7.5");
    ASSERT_TRUE(recorder_->waitFor([&] { return pointer.scrolls().size() == 2; }));
    EXPECT_EQ(pointer.scrolls()[0],
              (ScrollEvent{WL_POINTER_AXIS_VERTICAL_SCROLL, 15, 1, WL_POINTER_AXIS_SOURCE_WHEEL}));
    EXPECT_EQ(pointer.scrolls()[1], (ScrollEvent{WL_POINTER_AXIS_HORIZONTAL_SCROLL, -7.5, 0,
                                                 WL_POINTER_AXIS_SOURCE_CONTINUOUS}));
}

TEST_F(InputInjectionTest, KeysCarryTheirModifiers) {
    const auto& keyboard = recorder_->keyboard();
    control_.run("key tap ctrl+a");
    control_.run("key tap exclam");
    // Each tap gives four events: modifier down, key down, key up, modifier up. Two taps make 8,
    // and index 1 is the press of "a" with Control already held.
    ASSERT_TRUE(recorder_->waitFor([&] { return keyboard.keys().size() == 8; }));
    const KeyEvent& controlled = keyboard.keys()[1];
    EXPECT_EQ(controlled.keysym, XKB_KEY_a);
    EXPECT_TRUE(controlled.pressed);
    EXPECT_EQ(controlled.modifiers, std::vector<std::string>{"Control"});
    // Shift is added for a symbol on the shifted level.
    EXPECT_EQ(keyboard.typedText(), "\x01!");
    // A tap lets go of the modifiers it pressed, so nothing stays held for later input.
    EXPECT_TRUE(keyboard.modifiers().empty());
}

TEST_F(InputInjectionTest, TextInputGetsPreeditDeletionAndCommit) {
    ASSERT_TRUE(control_.waitFor("text-input"));
    const auto& text = recorder_->text();
    // The quotes keep the text with its space as one argument; 1 and 2 come back as the cursor
    // fields of the preedit.
    control_.run("text preedit \"ab c\" 1 2");
    ASSERT_TRUE(recorder_->waitFor([&] { return text.preedit().text == "ab c"; }));
    EXPECT_EQ(text.preedit(), (PreeditText{"ab c", 1, 2}));
    control_.run("text delete 1 2");
    ASSERT_TRUE(recorder_->waitFor([&] { return !text.deletions().empty(); }));
    EXPECT_EQ(text.deletions()[0], (SurroundingDeletion{1, 2}));
    control_.run("text commit héllo");
    ASSERT_TRUE(recorder_->waitFor([&] { return !text.commits().empty(); }));
    EXPECT_EQ(text.commits()[0], "héllo");
}

} // namespace
} // namespace TeskTest
