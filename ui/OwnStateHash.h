#pragma once

#include "ui/StateHash.h"

#include <cstdint>
#include <glm/vec4.hpp>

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
    // Everything up to the renderable's own transform. Laid out without
    // padding, so that two captures compare as bytes.
    struct Leading {
        uint64_t id;
        // The matrix by its stamp (vk::Transformable::getStateStamp).
        uint64_t transformStamp;
        float scrollOffsetX;
        float scrollOffsetY;
        float clipMaskAlphaThreshold;
        float boundsMinX;
        float boundsMinY;
        float boundsMaxX;
        float boundsMaxY;
        float effectiveOpacity;
        int32_t contentAlignX;
        int32_t contentAlignY;
        int32_t contentPositioning;
        int32_t opacityMode;
        int32_t renderableType;
        uint8_t enabled;
        uint8_t hitTarget;
        uint8_t clipToBounds;
        uint8_t scrollEnabled;
        uint8_t clipToMask;
        uint8_t contentFill;
        uint8_t inheritAnimation;
        uint8_t layoutDirty;
        uint8_t hasRenderable;
        uint8_t unused[3];
    };
    // The rest: the animation transform onwards.
    struct Trailing {
        uint64_t animationTransformStamp;
        uint64_t contentVersion;
        glm::vec4 shaderParameterA;
        glm::vec4 shaderParameterB;
        uint8_t shaderParametersSet;
        uint8_t unused[7];
    };

    // Compared as whole words, not field by field.
    template <typename Values>
    static bool sameBytes(const Values& a, const Values& b);
    static Leading captureLeading(const UiElement& element);
    static Trailing captureTrailing(const Renderable& renderable);
    static StateHash foldLeading(const Leading& values, const Renderable* renderable);
    static StateHash foldTrailing(StateHash hash, const Trailing& values,
                                  const Renderable& renderable);

    Leading leading_{};
    Trailing trailing_{};
    StateHash leadingHash_;
    StateHash hash_;
    bool valid_ = false;
};

} // namespace Vorel
