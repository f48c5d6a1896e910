/*
 * Edits the animations of a renderable by index: their keys and their end callbacks. Every
 * function refuses a bad index by returning 0 before it changes anything.
 */
#include "native/AnimationChanges.h"

#include "native/UiRecords.h"

#include <utility>

namespace Vorel::AnimationChanges {

bool holds(const Renderable& renderable, int32_t index) {
    // The sign is tested first, because -1 cast to size_t would be a huge number.
    return index >= 0 && static_cast<size_t>(index) < renderable.getAnimationCount();
}

int replaceKeys(Renderable& renderable, int32_t index, const TeskUiAnimationFrame* frames,
                std::size_t count, double time) {
    // The keys are converted before anything is touched, so a refusal leaves the renderable
    // unchanged.
    auto animation = UiRecords::toAnimation(frames, count);
    if (!animation || !holds(renderable, index)) {
        return 0;
    }
    const bool running = renderable.getCurrentAnimation() == index;
    if (running) {
        // Brings the old keys up to `time` before they are replaced.
        renderable.animate(time);
    }
    Animation& updated = *renderable.getAnimation(static_cast<size_t>(index));
    // The assignment below overwrites the whole animation, so the end callback has to be carried
    // over first.
    animation->complete = std::move(updated.complete);
    updated = std::move(*animation);
    if (running && renderable.isSampling()) {
        renderable.animate(time);
    } else if (running) {
        renderable.startAnimation(index, time, false);
    }
    renderable.bumpContentVersion();
    return 1;
}

int setEnd(Renderable& renderable, int32_t index, TeskUiAnimationEndCallback callback, void* user) {
    if (!holds(renderable, index)) {
        return 0;
    }
    Animation& animation = *renderable.getAnimation(static_cast<size_t>(index));
    if (callback) {
        animation.complete = [callback, user](const double& time) { callback(user, time); };
    } else {
        // An empty function rather than none, so `complete` can still be called.
        animation.complete = [](const double&) {};
    }
    return 1;
}

int setEndHeld(Renderable& renderable, int32_t index, TeskUiAnimationEndCallback callback,
               std::shared_ptr<void> hold) {
    if (!callback) {
        return setEnd(renderable, index, nullptr, nullptr);
    }
    if (!holds(renderable, index)) {
        return 0;
    }
    renderable.getAnimation(static_cast<size_t>(index))->complete =
        [callback, hold = std::move(hold)](const double& time) { callback(hold.get(), time); };
    return 1;
}

} // namespace Vorel::AnimationChanges
