#pragma once

#include "scene/Renderable.h"

#include <cstdint>
#include <vector>

namespace Vorel {

// Calls the action for every enabled element of the id list, in order,
// mutable or not as the UI is.
template <typename Ui, typename Action>
void forEnabled(Ui& ui, const std::vector<uint64_t>& ids, Action&& action) {
    for (const uint64_t id : ids) {
        auto* element = ui.findElement(static_cast<int32_t>(id));
        if (element && element->enabled) {
            action(*element);
        }
    }
}

// What the renderable's animation does to the opacity of its subtree.
inline float animationOpacityFactor(const Renderable& renderable) {
    return renderable.animationDrivesOpacity() ? renderable.getAnimationOpacity() : 1.0f;
}

} // namespace Vorel
