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
    return UiFrame::onElement(function, window, element, 0, [&](UserInterface& ui, UiElement& target) {
        return body(*target.renderable, ui.time);
    });
}

bool holdsAnimation(const Renderable& renderable, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < renderable.getAnimationCount();
}

} // namespace

int tesk_ui_create_animation(uint32_t window, int32_t element, const TeskUiAnimationFrame* frames,
                             size_t count, int32_t* outIndex) {
    if (!frames || !outIndex) {
        return 0;
    }
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        auto animation = UiRecords::toAnimation(frames, count);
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
    if (!frames || count == 0) {
        return 0;
    }
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double now) {
        auto animation = UiRecords::toAnimation(frames, count);
        if (!animation || !holdsAnimation(renderable, index)) {
            return 0;
        }
        const bool running = renderable.getCurrentAnimation() == index;
        if (running) {
            renderable.animate(now);
        }
        Animation& updated = *renderable.getAnimation(static_cast<size_t>(index));
        animation->complete = std::move(updated.complete);
        updated = std::move(*animation);
        if (running && renderable.isSampling()) {
            renderable.animate(now);
        } else if (running) {
            renderable.startAnimation(index, now, false);
        }
        renderable.bumpContentVersion();
        return 1;
    });
}

int tesk_ui_start_animation(uint32_t window, int32_t element, int32_t index) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double now) {
        if (!holdsAnimation(renderable, index)) {
            return 0;
        }
        renderable.startAnimation(index, now, true);
        return 1;
    });
}

int tesk_ui_stop_animation(uint32_t window, int32_t element) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double now) {
        renderable.startAnimation(-1, now, true);
        return 1;
    });
}

int tesk_ui_set_animation_time(uint32_t window, int32_t element, int32_t index, double time) {
    if (!std::isfinite(time)) {
        return 0;
    }
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        if (!holdsAnimation(renderable, index)) {
            return 0;
        }
        renderable.bumpContentVersion();
        renderable.sampleAnimation(index, time);
        return 1;
    });
}

int tesk_ui_clear_animation_time(uint32_t window, int32_t element) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        renderable.bumpContentVersion();
        renderable.clearSampling();
        return 1;
    });
}

int tesk_ui_set_on_animation_end(uint32_t window, int32_t element, int32_t index,
                                 TeskUiAnimationEndCallback callback, void* user) {
    return onRenderableAt(__func__, window, element, [&](Renderable& renderable, double) {
        if (!holdsAnimation(renderable, index)) {
            return 0;
        }
        Animation& animation = *renderable.getAnimation(static_cast<size_t>(index));
        if (callback) {
            animation.complete = [callback, user](const double& time) { callback(user, time); };
        } else {
            animation.complete = [](const double&) {};
        }
        return 1;
    });
}
