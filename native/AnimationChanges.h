#pragma once

#include "native/tesk_ui.h"
#include "scene/Renderable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Changes of a renderable's animations that the UI functions and their
// handle-addressed twins share. Each gives 1, or 0 for a refusal.
namespace Vorel::AnimationChanges {

bool holds(const Renderable& renderable, int32_t index);

// Replaces the keys of animation `index` at `time`: the running animation
// restarts with them (or, while sampled, shows them at the sampled time);
// its end callback stays.
int replaceKeys(Renderable& renderable, int32_t index, const TeskUiAnimationFrame* frames,
                std::size_t count, double time);

// callback(user, time) when animation `index` ends; null clears it.
int setEnd(Renderable& renderable, int32_t index, TeskUiAnimationEndCallback callback, void* user);

// callback(hold.get(), time) when animation `index` ends; the animation owns
// `hold` until its callback changes. Null clears it.
int setEndHeld(Renderable& renderable, int32_t index, TeskUiAnimationEndCallback callback,
               std::shared_ptr<void> hold);

} // namespace Vorel::AnimationChanges
