#pragma once

#include "ui/StateHash.h"

#include <array>
#include <cstdint>

namespace Vorel {

class Renderable;
struct UiElement;

// The state hash of an element's own values (everything but its children),
// kept together with those values as they were, bit for bit: a frame in
// which nothing of the element changed reuses the hash instead of folding
// some sixty values again. The values come in two parts in the order they
// are folded, and the hash after the first is kept too: an element whose
// animation moves it folds only the second part again.
class OwnStateHash {
public:
    // The hash after the element's own values, ready for its children's.
    StateHash of(const UiElement& element);

private:
    // The values of each part packed into whole words, two 32-bit values or
    // a set of flags to a word, and compared as they are stored, a word at a
    // time: a record of narrow fields read back as wide words would stall
    // every comparison until its stores drained.
    // Everything up to the renderable's own transform, which counts by its
    // stamp (vk::Transformable::getStateStamp).
    using Leading = std::array<uint64_t, 9>;
    // The rest: the animation transform, by its stamp, onwards.
    using Trailing = std::array<uint64_t, 7>;

    // Each stores the values as they are now; true when any differed.
    bool refreshLeading(const UiElement& element);
    bool refreshTrailing(const Renderable& renderable);
    // Both fold the values as they are now, which are the ones stored.
    static StateHash foldLeading(const UiElement& element);
    static StateHash foldTrailing(StateHash hash, const Renderable& renderable);

    Leading leading_{};
    Trailing trailing_{};
    StateHash leadingHash_;
    StateHash hash_;
    bool valid_ = false;
};

} // namespace Vorel
