/*
 * Lets script modules attach an animation-end callback with a shared hold, get a handle for an
 * element's renderable, and ask whether a window exists. Each call goes through UiFrame with the
 * value to return on failure, 0 or false.
 */
#include "native/UiScriptSupport.h"

#include "native/AnimationChanges.h"
#include "native/UiFrame.h"
#include "native/vorel_renderable.h"

#include <utility>

namespace Vorel {

int setOnAnimationEndHeld(uint32_t window, int32_t element, int32_t index,
                          TeskUiAnimationEndCallback callback, std::shared_ptr<void> hold) {
    return UiFrame::onElement(__func__, window, element, 0, [&](UserInterface&, UiElement& target) {
        // The hold is moved on only when the element is found; otherwise it is dropped with this
        // call's parameter.
        return AnimationChanges::setEndHeld(*target.renderable, index, callback, std::move(hold));
    });
}

uint32_t registerElementRenderable(uint32_t window, int32_t element) {
    return UiFrame::onElement(__func__, window, element, uint32_t{0},
                              [&](UserInterface&, UiElement& target) -> uint32_t {
                                  if (!target.renderable) {
                                      return 0;
                                  }
                                  return vorel_renderable_register(&target.renderable);
                              });
}

bool uiWindowExists(uint32_t window) {
    return UiFrame::onOwnerThread(
        __func__, false, [&](const UiCall& call) { return call.window(window) != nullptr; });
}

} // namespace Vorel
