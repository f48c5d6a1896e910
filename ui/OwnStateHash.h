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
// some sixty values again.
class OwnStateHash {
public:
    // The hash after the element's own values, ready for its children's.
    StateHash of(const UiElement& element);

private:
    // Laid out without padding, so that two captures compare as bytes.
    struct Values {
        uint64_t id;
        uint64_t contentVersion;
        // The matrices by their stamps (vk::Transformable::getStateStamp).
        uint64_t transformStamp;
        uint64_t animationTransformStamp;
        glm::vec4 shaderParameterA;
        glm::vec4 shaderParameterB;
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
        uint8_t shaderParametersSet;
        uint8_t unused[2];
    };

    // Compared as whole words, not field by field.
    static bool sameBytes(const Values& a, const Values& b);
    static Values capture(const UiElement& element);
    static StateHash fold(const Values& values, const Renderable* renderable);

    Values values_{};
    StateHash hash_;
    bool valid_ = false;
};

} // namespace Vorel
