/*
 * Returns an element's hash by refolding only from the earliest stretch of values whose stored
 * words changed. Each refresh function compares and stores in one go, and the matching fold
 * function continues from the hash kept before its stretch, so an early change also refolds all
 * that follows. The renderable's own transform and the animation transform are noticed through
 * their stamps, while the folds read the matrices themselves. A value added to a fold must
 * therefore be added to the matching refresh too, or its changes alone would return the old hash.
 */
#include "ui/OwnStateHash.h"

#include "ui/UiElement.h"

#include <bit>

namespace Vorel {

namespace {

void addMatrix(StateHash& hash, const glm::mat4& matrix) {
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            hash.add(matrix[column][row]);
        }
    }
}

void addVector(StateHash& hash, const glm::vec4& vector) {
    for (int i = 0; i < 4; ++i) {
        hash.add(vector[i]);
    }
}

uint64_t bitsOf(float value) {
    return std::bit_cast<uint32_t>(value);
}

// Going through uint32_t keeps a negative value in the low 32 bits; widened directly, -1 would set
// all 64 and overwrite its partner in pair().
uint64_t bitsOf(int32_t value) {
    return std::bit_cast<uint32_t>(value);
}

template <typename Low, typename High>
uint64_t pair(Low low, High high) {
    return bitsOf(low) | bitsOf(high) << 32;
}

// Nine flags, the first ending up highest: enabled alone gives 256, a renderable alone gives 1.
// The last flag tells a missing renderable from one whose stamp, type and opacity are all zero.
// The word must stay within 32 bits, as refreshLeading packs it into half a word.
uint64_t flagWord(const UiElement& element) {
    const bool flags[] = {element.enabled,       element.hitTarget,        element.clipToBounds,
                          element.scrollEnabled, element.clipToMask,       element.contentFill,
                          element.inheritAnimation, element.layoutDirty,
                          element.renderable != nullptr};
    uint64_t word = 0;
    for (const bool flag : flags) {
        word = word << 1 | (flag ? 1 : 0);
    }
    return word;
}

// Stores the words one by one, each written and compared whole; true when
// any differed.
template <size_t count, typename... Words>
bool refreshWords(std::array<uint64_t, count>& kept, Words... words) {
    static_assert(sizeof...(Words) == count, "one value per stored word");
    // Differences are gathered rather than returned at the first one, so that every word is stored
    // even after a mismatch.
    uint64_t difference = 0;
    size_t index = 0;
    ((difference |= kept[index] ^ words, kept[index++] = words), ...);
    return difference != 0;
}

} // namespace

StateHash OwnStateHash::of(const UiElement& element) {
    // The refresh stands first so that it stores the values even on the first call, when valid_ is
    // still false and the hash has to be folded whatever the comparison says.
    const bool leadingChanged = refreshLeading(element) || !valid_;
    valid_ = true;
    if (leadingChanged) {
        leadingHash_ = foldLeading(element);
    }
    const Renderable* renderable = element.renderable.get();
    // Losing the renderable changes the flag word, so an unchanged leading part means hash_
    // already equals leadingHash_.
    if (!renderable) {
        if (leadingChanged) {
            hash_ = leadingHash_;
        }
        return hash_;
    }
    // The refresh must run even when the leading part changed. Otherwise values going from A to B
    // and back to A could match the stored A while hash_ still stood for B. The same holds for
    // refreshLinear below.
    if (!refreshTrailing(*renderable) && !leadingChanged) {
        return hash_;
    }
    const glm::mat4& animation = renderable->getAnimationTransform();
    if (refreshLinear(animation) || leadingChanged) {
        linearHash_ = foldLinear(leadingHash_, animation);
    }
    hash_ = foldTranslationOnwards(linearHash_, animation, *renderable);
    return hash_;
}

bool OwnStateHash::refreshLeading(const UiElement& element) {
    const Renderable* renderable = element.renderable.get();
    const AABB& bounds = element.bounds;
    return refreshWords(
        leading_, element.id, renderable ? renderable->getStateStamp() : uint64_t{0},
        pair(element.scrollOffset.x, element.scrollOffset.y),
        pair(element.clipMaskAlphaThreshold, bounds.min.x), pair(bounds.min.y, bounds.max.x),
        pair(bounds.max.y, renderable ? renderable->getEffectiveOpacity() : 0.0f),
        pair(element.contentAlignX, element.contentAlignY),
        pair(element.contentPositioning, element.opacityMode),
        pair(renderable ? static_cast<int32_t>(renderable->getType()) : 0,
             static_cast<int32_t>(flagWord(element))));
}

bool OwnStateHash::refreshTrailing(const Renderable& renderable) {
    // Inactive parameters count as zero, so changing them does not cause a refold; the last word
    // tells them from active parameters that are zero.
    const bool shaded = renderable.shaderParametersActive();
    const glm::vec4 a = shaded ? renderable.getShaderParameterA() : glm::vec4(0.0f);
    const glm::vec4 b = shaded ? renderable.getShaderParameterB() : glm::vec4(0.0f);
    return refreshWords(trailing_, renderable.getAnimationTransformStamp(),
                        renderable.getContentVersion(), pair(a.x, a.y), pair(a.z, a.w),
                        pair(b.x, b.y), pair(b.z, b.w), uint64_t{shaded ? 1u : 0u});
}

bool OwnStateHash::refreshLinear(const glm::mat4& animation) {
    return refreshWords(
        linear_, pair(animation[0][0], animation[0][1]), pair(animation[0][2], animation[0][3]),
        pair(animation[1][0], animation[1][1]), pair(animation[1][2], animation[1][3]),
        pair(animation[2][0], animation[2][1]), pair(animation[2][2], animation[2][3]));
}

StateHash OwnStateHash::foldLeading(const UiElement& element) {
    StateHash hash;
    hash.add(element.id)
        .add(element.enabled)
        .add(element.hitTarget)
        .add(element.clipToBounds)
        .add(element.scrollEnabled)
        .add(element.scrollOffset.x)
        .add(element.scrollOffset.y)
        .add(element.clipToMask)
        .add(element.clipMaskAlphaThreshold)
        .addByte(element.contentFill)
        .addByte(element.inheritAnimation)
        .addByte(element.layoutDirty)
        .add(element.contentAlignX)
        .add(element.contentAlignY)
        .add(element.contentPositioning)
        .add(element.opacityMode)
        .add(element.bounds.min.x)
        .add(element.bounds.min.y)
        .add(element.bounds.max.x)
        .add(element.bounds.max.y);
    const Renderable* renderable = element.renderable.get();
    if (renderable == nullptr) {
        return hash;
    }
    hash.add(static_cast<int32_t>(renderable->getType())).add(renderable->getEffectiveOpacity());
    addMatrix(hash, renderable->getTransform());
    return hash;
}

// The hash comes in by value, so the kept leadingHash_ stays as it was for the next refold.
StateHash OwnStateHash::foldLinear(StateHash hash, const glm::mat4& animation) {
    for (int column = 0; column < 3; ++column) {
        addVector(hash, animation[column]);
    }
    return hash;
}

StateHash OwnStateHash::foldTranslationOnwards(StateHash hash, const glm::mat4& animation,
                                               const Renderable& renderable) {
    addVector(hash, animation[3]);
    hash.add(renderable.getContentVersion()).add(renderable.shaderParametersActive());
    if (renderable.shaderParametersActive()) {
        addVector(hash, renderable.getShaderParameterA());
        addVector(hash, renderable.getShaderParameterB());
    }
    return hash;
}

} // namespace Vorel
