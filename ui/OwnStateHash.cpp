#include "ui/OwnStateHash.h"

#include "ui/UiElement.h"

#include <array>
#include <bit>
#include <cstring>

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

} // namespace

template <typename Values>
bool OwnStateHash::sameBytes(const Values& a, const Values& b) {
    using Words = std::array<uint64_t, sizeof(Values) / sizeof(uint64_t)>;
    const Words left = std::bit_cast<Words>(a);
    const Words right = std::bit_cast<Words>(b);
    uint64_t difference = 0;
    for (size_t i = 0; i < left.size(); ++i) {
        difference |= left[i] ^ right[i];
    }
    return difference == 0;
}

StateHash OwnStateHash::of(const UiElement& element) {
    const Leading leading = captureLeading(element);
    const Renderable* renderable = element.renderable.get();
    const bool sameLeading = valid_ && sameBytes(leading, leading_);
    if (!renderable) {
        if (!sameLeading) {
            leading_ = leading;
            leadingHash_ = hash_ = foldLeading(leading, nullptr);
            valid_ = true;
        }
        return hash_;
    }
    const Trailing trailing = captureTrailing(*renderable);
    if (sameLeading && sameBytes(trailing, trailing_)) {
        return hash_;
    }
    if (!sameLeading) {
        leading_ = leading;
        leadingHash_ = foldLeading(leading, renderable);
    }
    trailing_ = trailing;
    hash_ = foldTrailing(leadingHash_, trailing, *renderable);
    valid_ = true;
    return hash_;
}

OwnStateHash::Leading OwnStateHash::captureLeading(const UiElement& element) {
    static_assert(sizeof(Leading) == 2 * 8 + 13 * 4 + 12, "Leading must have no padding");
    Leading values;
    std::memset(static_cast<void*>(&values), 0, sizeof(Leading));
    values.id = element.id;
    values.scrollOffsetX = element.scrollOffset.x;
    values.scrollOffsetY = element.scrollOffset.y;
    values.clipMaskAlphaThreshold = element.clipMaskAlphaThreshold;
    values.boundsMinX = element.bounds.min.x;
    values.boundsMinY = element.bounds.min.y;
    values.boundsMaxX = element.bounds.max.x;
    values.boundsMaxY = element.bounds.max.y;
    values.contentAlignX = element.contentAlignX;
    values.contentAlignY = element.contentAlignY;
    values.contentPositioning = element.contentPositioning;
    values.opacityMode = element.opacityMode;
    values.enabled = element.enabled;
    values.hitTarget = element.hitTarget;
    values.clipToBounds = element.clipToBounds;
    values.scrollEnabled = element.scrollEnabled;
    values.clipToMask = element.clipToMask;
    values.contentFill = element.contentFill;
    values.inheritAnimation = element.inheritAnimation;
    values.layoutDirty = element.layoutDirty;
    if (const Renderable* renderable = element.renderable.get()) {
        values.hasRenderable = 1;
        values.renderableType = static_cast<int32_t>(renderable->getType());
        values.effectiveOpacity = renderable->getEffectiveOpacity();
        values.transformStamp = renderable->getStateStamp();
    }
    return values;
}

OwnStateHash::Trailing OwnStateHash::captureTrailing(const Renderable& renderable) {
    static_assert(sizeof(Trailing) == 2 * 8 + 2 * 16 + 8, "Trailing must have no padding");
    Trailing values;
    std::memset(static_cast<void*>(&values), 0, sizeof(Trailing));
    values.animationTransformStamp = renderable.getAnimationTransformStamp();
    values.contentVersion = renderable.getContentVersion();
    values.shaderParametersSet = renderable.shaderParametersActive();
    if (renderable.shaderParametersActive()) {
        values.shaderParameterA = renderable.getShaderParameterA();
        values.shaderParameterB = renderable.getShaderParameterB();
    }
    return values;
}

StateHash OwnStateHash::foldLeading(const Leading& values, const Renderable* renderable) {
    StateHash hash;
    hash.add(values.id)
        .add(values.enabled != 0)
        .add(values.hitTarget != 0)
        .add(values.clipToBounds != 0)
        .add(values.scrollEnabled != 0)
        .add(values.scrollOffsetX)
        .add(values.scrollOffsetY)
        .add(values.clipToMask != 0)
        .add(values.clipMaskAlphaThreshold)
        .addByte(values.contentFill != 0)
        .addByte(values.inheritAnimation != 0)
        .addByte(values.layoutDirty != 0)
        .add(values.contentAlignX)
        .add(values.contentAlignY)
        .add(values.contentPositioning)
        .add(values.opacityMode)
        .add(values.boundsMinX)
        .add(values.boundsMinY)
        .add(values.boundsMaxX)
        .add(values.boundsMaxY);
    if (renderable == nullptr) {
        return hash;
    }
    hash.add(values.renderableType).add(values.effectiveOpacity);
    addMatrix(hash, renderable->getTransform());
    return hash;
}

StateHash OwnStateHash::foldTrailing(StateHash hash, const Trailing& values,
                                     const Renderable& renderable) {
    addMatrix(hash, renderable.getAnimationTransform());
    hash.add(values.contentVersion).add(values.shaderParametersSet != 0);
    if (values.shaderParametersSet != 0) {
        addVector(hash, values.shaderParameterA);
        addVector(hash, values.shaderParameterB);
    }
    return hash;
}

} // namespace Vorel
