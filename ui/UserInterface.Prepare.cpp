#include "ui/StateHash.h"
#include "ui/UserInterface.h"

#include <utility>
#include <vector>

namespace Vorel {

namespace {

// Calls the action for every enabled element of the id list, mutable or not
// as the UI is.
template <typename Ui, typename Action>
void forEnabled(Ui& ui, const std::vector<uint64_t>& ids, Action&& action) {
    for (const uint64_t id : ids) {
        auto* element = ui.findElement(static_cast<int32_t>(id));
        if (element && element->enabled) {
            action(*element);
        }
    }
}

} // namespace

uint64_t UserInterface::prepareAndComputeCombinedHash(double frameTime) {
    animationNeedsFrame = false;
    scrollNeedsFrame = false;
    time = frameTime;
    if (anyLayoutDirty() || !(canvasSize == layoutCanvas)) {
        performLayout();
        layoutCanvas = canvasSize;
    }
    forEnabled(*this, roots, [&](Element& root) { prepareElement(root, frameTime, 1.0f); });
    StateHash hash;
    hash.add(outputSize.x).add(outputSize.y).add(canvasSize.x).add(canvasSize.y).add(uiScale);
    forEnabled(std::as_const(*this), roots, [&](const Element& root) { hash.add(elementStateHash(root)); });
    lastCombinedHash = hash.value();
    return lastCombinedHash;
}

void UserInterface::prepareElement(Element& element, double frameTime, float parentOpacity) {
    forEnabled(*this, element.children,
               [&](Element& child) { prepareElement(child, frameTime, parentOpacity); });
}

uint64_t UserInterface::elementStateHash(const Element& element) const {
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
    forEnabled(*this, element.children, [&](const Element& child) { hash.add(elementStateHash(child)); });
    return hash.value();
}

} // namespace Vorel
