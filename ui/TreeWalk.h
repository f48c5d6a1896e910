#pragma once

#include "scene/Renderable.h"

#include <algorithm>
#include <cstddef>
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

// One element waiting in a walk, with what its parent handed down to it and
// its depth below the top of the walk.
template <typename Element, typename Handed>
struct WalkStep {
    Element* element;
    Handed handed;
    uint32_t depth;
};

// Visits the enabled elements below `top`, and `top` itself whether enabled
// or not, parents before children and children in order. The elements wait
// in `steps` rather than on the call stack, so that no tree is too deep to
// walk. `visit(element, handed, depth)` gets what the element's parent
// returned from its own visit (`handed` for the top) and returns what the
// element hands to its children. The tree must not change meanwhile.
template <typename Ui, typename Element, typename Handed, typename Visit>
void walkDown(Ui& ui, Element& top, Handed handed, std::vector<WalkStep<Element, Handed>>& steps,
              Visit&& visit) {
    steps.assign(1, {&top, handed, 0});
    while (!steps.empty()) {
        const WalkStep<Element, Handed> step = steps.back();
        steps.pop_back();
        const Handed passed = visit(*step.element, step.handed, step.depth);
        const size_t first = steps.size();
        forEnabled(ui, step.element->children, [&](Element& child) {
            steps.push_back({&child, passed, step.depth + 1});
        });
        std::reverse(steps.begin() + static_cast<std::ptrdiff_t>(first), steps.end());
    }
}

// What the renderable's animation does to the opacity of its subtree.
inline float animationOpacityFactor(const Renderable& renderable) {
    return renderable.animationDrivesOpacity() ? renderable.getAnimationOpacity() : 1.0f;
}

} // namespace Vorel
