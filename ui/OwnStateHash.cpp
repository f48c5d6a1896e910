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
    const Values now = capture(element);
    if (!valid_ || !sameBytes(now, values_)) {
        values_ = now;
        hash_ = fold(now, element.renderable.get());
        valid_ = true;
    }
    return hash_;
}

OwnStateHash::Values OwnStateHash::capture(const UiElement& element) {
    static_assert(sizeof(Values) == 4 * 8 + 2 * 16 + 13 * 4 + 12, "Values must have no padding");
    Values values;
    std::memset(static_cast<void*>(&values), 0, sizeof(Values));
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
        values.animationTransformStamp = renderable->getAnimationTransformStamp();
        values.contentVersion = renderable->getContentVersion();
        values.shaderParametersSet = renderable->shaderParametersActive();
        if (renderable->shaderParametersActive()) {
            values.shaderParameterA = renderable->getShaderParameterA();
            values.shaderParameterB = renderable->getShaderParameterB();
        }
    }
    return values;
}

StateHash OwnStateHash::fold(const Values& values, const Renderable* renderable) {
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
    addMatrix(hash, renderable->getAnimationTransform());
    hash.add(values.contentVersion).add(values.shaderParametersSet != 0);
    if (values.shaderParametersSet != 0) {
        addVector(hash, values.shaderParameterA);
        addVector(hash, values.shaderParameterB);
    }
    return hash;
}

} // namespace Vorel
