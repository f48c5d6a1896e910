/*
 * Checks the UI element functions for keyframe animation and for scrolling. The animation tests
 * send frame records through the C API and then read the converted keys, start time and state from
 * the element's renderable, moving time by hand instead of waiting. The scroll tests build a small
 * view over a taller column and read offsets back after scrolling, resizing and switching off. In
 * both, numbers that are not finite are turned away or replaced before they can reach the stored
 * state.
 */
#include "UiApiFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace UiApiTest {
namespace {

TeskUiAnimationFrame keyAt(double time) {
    TeskUiAnimationFrame frame{};
    frame.time = time;
    return frame;
}

// The position counts only because its flag is set; a key from keyAt carries none.
TeskUiAnimationFrame movingTo(double time, float x) {
    TeskUiAnimationFrame frame = keyAt(time);
    frame.hasPosition = 1;
    frame.position = {x, 0};
    return frame;
}

class UiApiAnimation : public UiApiFixture {
protected:
    Vorel::Renderable& renderable() { return *at(element).renderable; }
    // Gives the new animation's index, or -1 after a failed expectation if nothing was written.
    int32_t animate(const std::vector<TeskUiAnimationFrame>& frames) {
        int32_t index = -1;
        EXPECT_EQ(tesk_ui_create_animation(window, element, frames.data(), frames.size(), &index), 1);
        return index;
    }
    const Vorel::Animation& animation(int32_t index) { return *renderable().getAnimation(static_cast<size_t>(index)); }

    const int32_t element = create();
};

// Keys whose time is no number would break the ordering of the keys.
TEST_F(UiApiAnimation, KeysAreConvertedInTimeOrder) {
    const float nan = std::nanf("");
    const double infinity = std::numeric_limits<double>::infinity();
    // Shares its time with the first key in the list below and comes after it, so it replaces that
    // key.
    TeskUiAnimationFrame eased = movingTo(0.5, 3);
    eased.ease = 13;
    TeskUiAnimationFrame noisy = keyAt(2);
    noisy.hasNoise = 1;
    noisy.noiseType = 12;
    noisy.noisePosition = {nan, 1};
    noisy.looping = 1;
    TeskUiAnimationFrame turned = keyAt(1);
    turned.hasRotation = 1;
    turned.rotation = 90;
    turned.ease = 5;
    // Given out of order on purpose. Of six frames the two without a finite time are dropped and
    // the two at 0.5 merge, which leaves three, sorted as 0.5, 1 and 2.
    const int32_t index = animate({movingTo(0.5, 1), eased, noisy, turned, keyAt(std::nan("")), keyAt(infinity)});

    const Vorel::AnimationKeys& keys = animation(index).definition();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].first, 0.5);
    EXPECT_EQ(keys[1].first, 1.0);
    EXPECT_EQ(keys[2].first, 2.0);
    const Vorel::KeyFrame& moved = keys[0].second;
    const Vorel::KeyFrame& turnedKey = keys[1].second;
    const Vorel::KeyFrame& noisyKey = keys[2].second;
    EXPECT_EQ(moved.position, Point(3, 0)) << "the later key of a time wins";
    // An ease of 13 falls back to 0, while the 5 of the turned key is kept.
    EXPECT_EQ(moved.ease, 0);
    EXPECT_EQ(turnedKey.ease, 5);
    // Rotation is given in degrees and stored in radians.
    EXPECT_DOUBLE_EQ(turnedKey.rotation.value, M_PI / 2);
    EXPECT_EQ(noisyKey.noiseType, 3) << "Perlin";
    // One NaN coordinate discards the whole amplitude, including the usable 1.
    EXPECT_EQ(noisyKey.noisePositionAmplitude, Point(0, 0));
    EXPECT_TRUE(noisyKey.carries(Vorel::KeyFrame::Noise));
    EXPECT_FALSE(noisyKey.carries(Vorel::KeyFrame::Position));
    // Looping was set on a single frame, yet it applies to the whole animation.
    EXPECT_TRUE(animation(index).looping);
}

TEST_F(UiApiAnimation, AnimationsWithoutAFiniteKeyTimeAreRefused) {
    const TeskUiAnimationFrame none[2] = {keyAt(std::nan("")), keyAt(-std::numeric_limits<double>::infinity())};
    int32_t index = -1;
    // Frames were given but none is usable, which is refused; an empty list, tried next, is a
    // valid creation.
    EXPECT_EQ(tesk_ui_create_animation(window, element, none, 2, &index), 0);
    EXPECT_EQ(renderable().getAnimationCount(), 0u);
    EXPECT_EQ(tesk_ui_create_animation(window, element, none, 0, &index), 1) << "no keys at all";
    EXPECT_EQ(index, 0);
    // Index 1, because the empty animation took 0 and the refused one took none.
    EXPECT_EQ(animate({keyAt(1)}), 1);
    EXPECT_EQ(tesk_ui_update_animation(window, element, 1, none, 2), 0);
    // Updating is stricter than creating: an empty list is refused here, and the existing key
    // stays.
    EXPECT_EQ(tesk_ui_update_animation(window, element, 1, none, 0), 0);
    EXPECT_EQ(animation(1).definition().size(), 1u);
}

// The user pointer has to be the vector given at registration, and that vector must outlive the
// callback.
void recordEnd(void* user, double time) {
    static_cast<std::vector<double>*>(user)->push_back(time);
}

// Times are seconds of the UI's clock.
TEST_F(UiApiAnimation, UpdatingTheRunningAnimationRestartsItAndKeepsItsEndCallback) {
    const int32_t index = animate({movingTo(0, 0), movingTo(1, 10)});
    std::vector<double> ends;
    ASSERT_EQ(tesk_ui_set_on_animation_end(window, element, index, recordEnd, &ends), 1);
    ASSERT_EQ(tesk_ui_start_animation(window, element, index), 1);
    ui().time = 0.5;
    const TeskUiAnimationFrame longer[2] = {movingTo(0, 0), movingTo(2, 10)};
    ASSERT_EQ(tesk_ui_update_animation(window, element, index, longer, 2), 1);
    // The update moves the start to the clock's 0.5, so the new length of 2 seconds ends at 2.5.
    EXPECT_DOUBLE_EQ(animation(index).startTime, 0.5);
    // Only 1.5 seconds after the restart, so nothing ends yet; counted from 0 it would have.
    renderable().animate(2.0);
    EXPECT_TRUE(ends.empty());
    renderable().animate(2.5);
    // The callback was set before the update and still fires, once, with the time passed to
    // animate.
    EXPECT_EQ(ends, std::vector<double>{2.5});

    EXPECT_EQ(tesk_ui_stop_animation(window, element), 1);
    EXPECT_EQ(renderable().getCurrentAnimation(), -1);
    // An index outside the list is refused here, whereas the function that takes a renderable
    // handle gives 1.
    EXPECT_EQ(tesk_ui_start_animation(window, element, 5), 0);
    EXPECT_EQ(tesk_ui_set_on_animation_end(window, element, -1, recordEnd, &ends), 0);
}

TEST_F(UiApiAnimation, SamplingShowsAFixedTimeUntilCleared) {
    const int32_t index = animate({movingTo(0, 0), movingTo(1, 10)});
    EXPECT_EQ(tesk_ui_set_animation_time(window, element, index, std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(tesk_ui_set_animation_time(window, element, index, std::nan("")), 0);
    EXPECT_EQ(tesk_ui_set_animation_time(window, element, 3, 0.5), 0);
    // Taken after the refused calls, so the rise below belongs to the accepted one.
    const uint64_t version = renderable().getContentVersion();
    ASSERT_EQ(tesk_ui_set_animation_time(window, element, index, 0.5), 1);
    EXPECT_GT(renderable().getContentVersion(), version);
    EXPECT_TRUE(renderable().isSampling());
    EXPECT_EQ(renderable().getCurrentAnimation(), index);
    // Clearing also leaves no current animation; it does not go on playing from the sampled time.
    ASSERT_EQ(tesk_ui_clear_animation_time(window, element), 1);
    EXPECT_FALSE(renderable().isSampling());
    EXPECT_EQ(renderable().getCurrentAnimation(), -1);
}

class UiApiScroll : public UiApiFixture {
protected:
    // A 100 x 50 view over a 100 x 300 column.
    UiApiScroll() {
        // Both elements exist already, since members are initialised before this body. The view
        // hangs under the root and the content under the view, so the content can be 250 taller
        // than what is shown.
        tesk_ui_attach(window, createRoot(), view);
        tesk_ui_set_layout_absolute_aabb(window, view, {{0, 0}, {100, 50}, {}, {}});
        tesk_ui_set_layout_type(window, view, 2);
        tesk_ui_attach(window, view, content);
        tesk_ui_set_layout_size(window, content, 100, 300);
    }
    // In order: enabled, axis, wheel step, friction, velocity and delay.
    static TeskUiScrollOptions enabled() { return {1, 'y', 40, 8, 5, 100}; }

    const int32_t view = create();
    const int32_t content = create();
};

TEST_F(UiApiScroll, InvalidSettingsAreRefusedSilentlyOnAnyThread) {
    struct Case {
        std::string name;
        TeskUiScrollOptions settings;
    };
    const float nan = std::nanf("");
    const std::vector<Case> cases{
        {"axis z", {1, 'z', 40, 8, 5, 100}},     {"wheel step 0", {1, 'y', 0, 8, 5, 100}},
        {"friction NaN", {1, 'y', 40, nan, 5, 100}}, {"velocity -1", {1, 'a', 40, 8, -1, 100}},
        {"delay infinite", {1, 'x', 40, 8, 5, std::numeric_limits<double>::infinity()}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(tesk_ui_set_scroll(window, view, each.settings), 0) << each.name;
        // The values must be judged before the thread is: a call from the wrong thread would
        // otherwise leave an error, and the list is expected to stay empty.
        EXPECT_EQ(onOtherThread([&] { return tesk_ui_set_scroll(window, view, each.settings); }), 0) << each.name;
    }
    EXPECT_TRUE(errors().empty());
    EXPECT_FALSE(at(view).scrollEnabled);
}

TEST_F(UiApiScroll, OffsetsAreKeptWithinTheContent) {
    EXPECT_EQ(tesk_ui_scroll_to(window, view, {0, 20}), 0) << "scrolling not enabled";
    ASSERT_EQ(tesk_ui_set_scroll(window, view, enabled()), 1);
    // Enabling scrolling also makes the view a hit target.
    EXPECT_TRUE(at(view).hitTarget);
    EXPECT_EQ(tesk_ui_scroll_to(window, view, {0, std::nanf("")}), 0);
    ASSERT_EQ(tesk_ui_scroll_to(window, view, {0, 1000}), 1);
    VorelInputPoint offset{};
    ASSERT_EQ(tesk_ui_get_scroll_offset(window, view, &offset), 1);
    // 1000 is cut to the content's height less the view's: 300 - 50 = 250.
    EXPECT_EQ(offset.y, 250);

    // Shrinking the content lowers the limit to 100 - 50 = 50. Asking for the offset has to apply
    // the new layout first, or it would still give 250.
    tesk_ui_set_layout_size(window, content, 100, 100);
    ASSERT_EQ(tesk_ui_get_scroll_offset(window, view, &offset), 1);
    EXPECT_EQ(offset.y, 50) << "laid out again first";

    TeskUiScrollOptions off = enabled();
    off.enabled = 0;
    ASSERT_EQ(tesk_ui_set_scroll(window, view, off), 1);
    ASSERT_EQ(tesk_ui_get_scroll_offset(window, view, &offset), 1);
    // Switching scrolling off returns the view to the start.
    EXPECT_EQ(offset.y, 0);
    // Stopping succeeds even though scrolling is now off.
    EXPECT_EQ(tesk_ui_stop_scroll(window, view), 1);
    EXPECT_EQ(tesk_ui_get_scroll_offset(window, view, nullptr), 0);
}

} // namespace
} // namespace UiApiTest
