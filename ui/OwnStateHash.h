#pragma once

#include "ui/StateHash.h"

#include <array>
#include <cstdint>
#include <glm/mat4x4.hpp>

namespace Vorel {

class Renderable;
struct UiElement;

// The state hash of an element's own values (everything but its children),
// kept together with those values as they were, bit for bit: a frame in
// which nothing of the element changed reuses the hash instead of folding
// some sixty values again. The values come in parts in the order they are
// folded, and the hash after each part is kept too: an element whose
// animation moves it folds again only from its animation transform on, and
// only from that matrix's translation column on when the animation neither
// turns nor scales it.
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
    // The first three columns of the animation transform, which change only
    // when the animation turns or scales; compared only when its stamp did.
    using Linear = std::array<uint64_t, 6>;

    // Each stores the values as they are now; true when any differed.
    bool refreshLeading(const UiElement& element);
    bool refreshTrailing(const Renderable& renderable);
    bool refreshLinear(const glm::mat4& animation);
    // Each folds the values as they are now, which are the ones stored.
    static StateHash foldLeading(const UiElement& element);
    static StateHash foldLinear(StateHash hash, const glm::mat4& animation);
    static StateHash foldTranslationOnwards(StateHash hash, const glm::mat4& animation,
                                            const Renderable& renderable);

    Leading leading_{};
    Trailing trailing_{};
    Linear linear_{};
    StateHash leadingHash_;
    // The hash after the animation transform's first three columns.
    StateHash linearHash_;
    StateHash hash_;
    bool valid_ = false;
};

} // namespace Vorel
