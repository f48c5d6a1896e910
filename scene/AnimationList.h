#pragma once

#include "scene/Animation.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace Vorel {

// A renderable's animations in the order they were added; appended only, so
// indices stay valid. The first is held in the object itself: an animated
// renderable mostly has one, which its frames then read from the
// renderable's own memory, and which costs no allocation.
class AnimationList {
public:
    std::size_t add(Animation animation);
    Animation* get(std::size_t index);
    const Animation* get(std::size_t index) const;
    std::size_t size() const { return first_ ? 1 + more_.size() : 0; }

private:
    std::optional<Animation> first_;
    std::vector<Animation> more_;
};

} // namespace Vorel
