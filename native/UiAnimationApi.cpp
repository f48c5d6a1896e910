/*
 * Lets C callers create, rekey, start, stop and sample the animations of an element's renderable.
 * Arguments are checked first where that needs no element; the rest runs in a callback under
 * onRenderableAt, which supplies the renderable and the UI's time. The index written by creation
 * is what the later calls take to name an animation. Failures give 0.
 */
#include "native/AnimationChanges.h"
#include "native/UiFrame.h"
#include "native/UiRecords.h"
#include "native/tesk_ui.h"

#include <cmath>
#include <utility>

using namespace Vorel;

namespace {

// body(Renderable&, double now) gives the result; now is the UI's time.
template <typename Body>
int onRenderableAt(const char* function, uint32_t window, int32_t element, Body&& body) {
    // Goes through onElement, so a wrong thread, an unknown window or a missing element gives 0
    // without running the body.
    return UiFrame::onElement(function, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        return body(*target.renderable, ui.time);
    });
}

} // namespace

int tesk_ui_create_animation(uint32_t window, int32_t element, const TeskUiAnimationFrame* frames,
                             size_t count, int32_t* outIndex) {
    if (!frames || !outIndex) {
        return 0;
    }
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        auto animation = UiRecords::toAnimation(frames, count);
        // Frames that can't be converted leave both the renderable and outIndex untouched.
        if (!animation) {
            return 0;
        }
        *outIndex = static_cast<int32_t>(renderable.addAnimation(std::move(*animation)));
        return 1;
    });
}

// The running animation restarts with its new keys (or, while sampled, shows
// them at the sampled time); its end callback stays.
int tesk_ui_update_animation(uint32_t window, int32_t element, int32_t index,
                             const TeskUiAnimationFrame* frames, size_t count) {
    // An empty key list is refused here, whereas creation leaves the count to toAnimation.
    if (!frames || count == 0) {
        return 0;
    }
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double now) {
        return AnimationChanges::replaceKeys(renderable, index, frames, count, now);
    });
}

int tesk_ui_start_animation(uint32_t window, int32_t element, int32_t index) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double now) {
        // Checked before starting, because -1 is the value that stops playback in
        // tesk_ui_stop_animation and must not get through as an index.
        if (!AnimationChanges::holds(renderable, index)) {
            return 0;
        }
        renderable.startAnimation(index, now, true);
        return 1;
    });
}

int tesk_ui_stop_animation(uint32_t window, int32_t element) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double now) {
        // Starting index -1 means no animation, so this succeeds even when nothing is running.
        renderable.startAnimation(-1, now, true);
        return 1;
    });
}

int tesk_ui_set_animation_time(uint32_t window, int32_t element, int32_t index, double time) {
    // NaN and infinities are refused before the thread check, so they log nothing.
    if (!std::isfinite(time)) {
        return 0;
    }
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        if (!AnimationChanges::holds(renderable, index)) {
            return 0;
        }
        // The version is bumped because the renderable will look different although none of its
        // properties was set. The sampled time comes from the caller, not from the UI's clock, and
        // tesk_ui_clear_animation_time ends the sampling.
        renderable.bumpContentVersion();
        renderable.sampleAnimation(index, time);
        return 1;
    });
}

int tesk_ui_clear_animation_time(uint32_t window, int32_t element) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        // Leaving the sampled state changes what is shown too, so it needs the same bump.
        renderable.bumpContentVersion();
        renderable.clearSampling();
        return 1;
    });
}

int tesk_ui_set_on_animation_end(uint32_t window, int32_t element, int32_t index,
                                 TeskUiAnimationEndCallback callback, void* user) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        // The result is that of setEnd, which receives the index, callback and user pointer as
        // given.
        return AnimationChanges::setEnd(renderable, index, callback, user);
    });
}
