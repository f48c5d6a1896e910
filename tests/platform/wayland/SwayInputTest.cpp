// Input from a real desktop compositor: sway with the project's injector
// (a virtual pointer, a virtual keyboard and an input method of its seat)
// reaching a window's hooks.
#include "WaylandFixture.h"

#include "tools/input-injector/InputInjector.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <string>
#include <vector>

namespace TeskTest {
namespace {

using Sample = Vorel::InputSample;

class SwayInput : public WaylandFixture {
protected:
    SwayInput() : WaylandFixture({.width = 800, .height = 600, .kind = CompositorKind::Sway}) {}

    // The injector's devices first, then a tiled window whose hooks are
    // recorded. sway 1.7 (wlroots 0.15) gives a newly placed window the
    // pointer focus when it lies under the cursor, sends no enter to a
    // wl_pointer made after that, and no motion to where the cursor already
    // is: the window's pointer must exist at the compositor before the
    // window maps. The window has the keyboard once its first key (the
    // enter) comes.
    void SetUp() override {
        ASSERT_TRUE(session_->connect());
        injector_ = std::make_unique<InputInjector>();
        ASSERT_TRUE(pumpUntil([&] {
            return session_->seat().pointer() != nullptr && session_->seat().keyboard() != nullptr;
        })) << "the seat never announced the injector's devices";
        wl_display_roundtrip(session_->globals().display);
        window_ = makeClient();
        ASSERT_TRUE(window_->initialize_xdg_window(400, 300, "input", "org.tesk.input", ""));
        ASSERT_TRUE(pumpUntil([&] { return window_->configured(); }));
        window_->on_input = [this](const Sample& s) { samples_.push_back(s); };
        window_->on_key = [this](uint32_t key, uint32_t state, uint32_t) {
            keys_.push_back({key, state});
        };
        window_->on_text = [this](const std::string& text) { text_ += text; };
        window_->on_text_input_edit = [this](const TextInputEdit& edit, uint32_t) {
            committed_ += edit.text;
        };
        present(*window_);
        // Tiled at the output's size: until a frame of that size comes,
        // sway shows the window centred in its tile. The frame's callback
        // comes once the window is placed for good.
        ASSERT_TRUE(pumpUntil([&] { return window_->width() == 800 && window_->height() == 600; }));
        window_->on_frame_done = [this] { placed_ = true; };
        window_->request_frame();
        present(*window_);
        ASSERT_TRUE(pumpUntil([&] { return placed_; })) << "the window was never shown at its tile's size";
        ASSERT_TRUE(pumpUntil([&] { return session_->seat().keyboardFocus == window_->client_id(); }))
            << "the window never got the keyboard";
    }
    // Moves the pointer onto the window and waits until the window saw it
    // there: the window may get the pointer when sway places it under the
    // cursor, before or after the motion, at the cursor's earlier position.
    bool pointTo(int32_t x, int32_t y) {
        injector_->moveTo(x, y);
        return pumpUntil([&] {
            return window_->pointer_focused() && window_->last_pointer_position().x == static_cast<float>(x) &&
                   window_->last_pointer_position().y == static_cast<float>(y) && !samples_.empty() &&
                   samples_.back().kind == Sample::FrameEnd;
        });
    }
    bool sawSample(int32_t kind) const {
        for (const auto& s : samples_) {
            if (s.kind == kind) {
                return true;
            }
        }
        return false;
    }
    const Sample& lastOf(int32_t kind) const {
        for (auto it = samples_.rbegin(); it != samples_.rend(); ++it) {
            if (it->kind == kind) {
                return *it;
            }
        }
        throw std::logic_error("no sample of that kind");
    }

    // Outlive the window, whose closing still reports input.
    std::vector<Sample> samples_;
    std::vector<std::pair<uint32_t, uint32_t>> keys_;
    std::string text_;
    std::string committed_;
    bool placed_ = false;
    std::unique_ptr<WaylandClient> window_;
    std::unique_ptr<InputInjector> injector_;
};

TEST_F(SwayInput, PointerSamplesComeInFramesWithWheelSteps) {
    ASSERT_TRUE(pointTo(100, 120));
    EXPECT_EQ(lastOf(Sample::Move).position.x, 100.0f);
    EXPECT_EQ(lastOf(Sample::Move).position.y, 120.0f);
    EXPECT_TRUE(lastOf(Sample::Move).framed);

    injector_->button(PointerButton::Right, PressAction::PressAndRelease);
    ASSERT_TRUE(pumpUntil([&] { return sawSample(Sample::Release); }));
    EXPECT_EQ(lastOf(Sample::Press).button, 1);
    EXPECT_EQ(samples_.back().kind, Sample::FrameEnd);

    injector_->scroll(ScrollAxis::Vertical, 15, 1);
    ASSERT_TRUE(pumpUntil([&] { return sawSample(Sample::Scroll); }));
    const Sample& scroll = lastOf(Sample::Scroll);
    EXPECT_EQ(scroll.delta.y, 1.0f);
    EXPECT_EQ(scroll.deltaUnit, "step");
    EXPECT_EQ(scroll.axisSource, "wheel");
}

// Gaining the keyboard focus made no key: the first key heard is the first typed.
TEST_F(SwayInput, KeysTypeTextAndLendTheirModifiersToThePointer) {
    injector_->key({0, "a"}, PressAction::PressAndRelease);
    injector_->key({ModifierShift, "b"}, PressAction::Press);
    ASSERT_TRUE(pointTo(50, 60));
    ASSERT_TRUE(pumpUntil([&] { return text_ == "aB"; })) << text_;
    EXPECT_EQ(keys_.front(), (std::pair<uint32_t, uint32_t>{KEY_A, 1}));
    EXPECT_EQ(keys_[1], (std::pair<uint32_t, uint32_t>{KEY_A, 0}));
    EXPECT_EQ(lastOf(Sample::Move).modifiers, 1u) << "Shift held";
    injector_->key({ModifierShift, "b"}, PressAction::Release);
}

TEST_F(SwayInput, TheInputMethodCommitsIntoAnEnabledTextInput) {
    TextInputState state;
    state.enabled = true;
    state.inputId = 4;
    EXPECT_TRUE(window_->set_text_input(state, true));
    // Enabled at the text-input focus; the injector waits for that.
    ASSERT_TRUE(pumpUntil([&] { return session_->textInput().focus() == window_->surface(); }));
    injector_->commit("d\xC3\xA9j\xC3\xA0");
    ASSERT_TRUE(pumpUntil([&] { return !committed_.empty(); }));
    EXPECT_EQ(committed_, "d\xC3\xA9j\xC3\xA0");
}

} // namespace
} // namespace TeskTest
