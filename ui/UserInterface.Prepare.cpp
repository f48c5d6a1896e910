#include "ui/UserInterface.h"

#include "app/Prefetch.h"
#include "ui/StateHash.h"
#include "ui/TreeWalk.h"

#include <utility>
#include <vector>

namespace Vorel {

namespace {

// A finished animation keeps the window drawing only while the noise of its
// last key still moves something.
bool noiseStillMoves(const KeyFrame& key) {
    const bool moves = key.noisePositionAmplitude.x + key.noisePositionAmplitude.y > 0.0f ||
                       key.noiseScaleAmplitude.x + key.noiseScaleAmplitude.y > 0.0f ||
                       key.noiseRotationAmplitude > 0.0f;
    return (key.flags & KeyFrame::Noise) &&
           (key.noiseTimeScale.x != 0.0f || key.noiseTimeScale.y != 0.0f) &&
           key.noiseFrequency != 0.0f && moves;
}

bool animationNeedsFrames(Renderable& renderable) {
    const int32_t index = renderable.getCurrentAnimation();
    if (renderable.isSampling() || index < 0 ||
        static_cast<size_t>(index) >= renderable.getAnimationCount()) {
        return false;
    }
    const Animation& animation = *renderable.getAnimation(static_cast<size_t>(index));
    const size_t keys = animation.effectiveCount();
    if (keys == 0) {
        return false;
    }
    if (keys > 1 && (animation.looping || !animation.completed)) {
        return true;
    }
    return noiseStillMoves(animation.effectiveEntry(keys - 1).second);
}

// How many elements ahead of the one prepared the walk asks for each stage
// of the next elements' memory, every stage reading what the one before
// brought in: the element, its renderable, the renderable's animation and
// the animation's keys. A frame reads them scattered over memory; of the
// distances measured on a tree of animated elements these were the fastest.
constexpr size_t elementAhead = 8;
constexpr size_t renderableAhead = 6;
constexpr size_t animationAhead = 4;
constexpr size_t keysAhead = 2;

// The lines a frame reads of an element: up to and with its own state hash.
void prefetchElement(const UiElement& element) {
    const char* const begin = reinterpret_cast<const char*>(&element);
    const char* const end = reinterpret_cast<const char*>(&element.ownStateHash + 1);
    prefetchBytes(begin, static_cast<size_t>(end - begin));
}

void prefetchAhead(const std::vector<TreeOrder::Entry>& entries, size_t index) {
    const size_t count = entries.size();
    if (index + elementAhead < count) {
        prefetchElement(*entries[index + elementAhead].element);
    }
    const auto renderableAt = [&](size_t ahead) -> const Renderable* {
        return index + ahead < count ? entries[index + ahead].element->renderable.get() : nullptr;
    };
    if (const Renderable* renderable = renderableAt(renderableAhead)) {
        renderable->prefetchFrameState();
    }
    if (const Renderable* renderable = renderableAt(animationAhead)) {
        renderable->prefetchAnimation();
    }
    if (const Renderable* renderable = renderableAt(keysAhead)) {
        renderable->prefetchAnimationKeys();
    }
}

bool differs(float a, float b) {
    return !(a == b);
}

} // namespace

uint64_t UserInterface::prepareAndComputeCombinedHash(double frameTime) {
    animationNeedsFrame = false;
    scrollNeedsFrame = false;
    time = frameTime;
    performLayout();
    StateHash hash;
    hash.add(outputSize.x).add(outputSize.y).add(canvasSize.x).add(canvasSize.y).add(uiScale);
    prepareAndHashTree(frameTime, hash);
    lastCombinedHash = hash.value();
    return lastCombinedHash;
}

// One walk prepares each element and hashes it right away, so that a large
// tree comes from memory once per frame rather than once for each. Preparing
// the rest of the tree changes other elements' renderables only: each
// element's values are final once it is prepared.
void UserInterface::prepareAndHashTree(double frameTime, StateHash& combined) {
    const std::vector<TreeOrder::Entry>& entries = treeOrder.of(*this);
    handedOpacities.resize(treeOrder.deepest() + 1);
    openHashes.clear();
    for (size_t index = 0; index < entries.size();) {
        prefetchAhead(entries, index);
        const TreeOrder::Entry& entry = entries[index];
        if (!entry.element->enabled) {
            index = entry.end;
            continue;
        }
        float handed = 1.0f;
        if (entry.depth > 0) {
            closeOpenHashes(entry.depth);
            handed = handedOpacities[entry.depth - 1];
        } else if (!openHashes.empty()) {
            combined.add(closeOpenHashes(0));
        }
        handedOpacities[entry.depth] = prepareOwn(*entry.element, frameTime, handed);
        openHashes.push_back(entry.element->ownStateHash.of(*entry.element));
        ++index;
    }
    if (!openHashes.empty()) {
        combined.add(closeOpenHashes(0));
    }
}

void UserInterface::prepareElement(Element& element, double frameTime, float parentOpacity) {
    walkDown(*this, element, parentOpacity, preparationSteps,
             [&](Element& current, float opacity, uint32_t) {
                 return prepareOwn(current, frameTime, opacity);
             });
}

float UserInterface::prepareOwn(Element& element, double frameTime, float parentOpacity) {
    // No renderable call reaches back into the tree, so the element keeps it.
    Renderable* const renderable = element.renderable.get();
    if (!renderable) {
        return parentOpacity;
    }
    renderable->setInheritedOpacity(parentOpacity);
    reportBounds(element, *renderable);
    if (element.originNormalized) {
        const Point fraction = element.normalizedOrigin;
        const AABB local = renderable->getLocalBoundsAABB();
        if (fraction.x >= 0.0f && fraction.x <= 1.0f && fraction.y >= 0.0f && fraction.y <= 1.0f) {
            renderable->setOrigin(local.min +
                                  Point(fraction.x * local.size.x, fraction.y * local.size.y));
        }
    }
    renderable->animate(frameTime);
    if (animationNeedsFrames(*renderable)) {
        animationNeedsFrame = true;
    }
    renderable->prepare();
    return parentOpacity * animationOpacityFactor(*renderable);
}

void UserInterface::reportBounds(Element& element, Renderable& renderable) {
    if (!element.contentFill) {
        renderable.onElementFillDisabled();
        return;
    }
    const AABB& now = element.bounds;
    const AABB& reported = element.reportedBounds;
    if (element.reportedBoundsValid && !differs(now.min.x, reported.min.x) &&
        !differs(now.min.y, reported.min.y) && !differs(now.max.x, reported.max.x) &&
        !differs(now.max.y, reported.max.y)) {
        return;
    }
    renderable.onElementBoundsChanged(now);
    element.reportedBounds = now;
    element.reportedBoundsValid = true;
}

uint64_t UserInterface::elementStateHash(const Element& element) const {
    std::vector<HashedElement> order;
    std::vector<WalkStep<const Element, bool>> steps;
    walkDown(*this, element, false, steps, [&](const Element& current, bool, uint32_t depth) {
        order.push_back({&current, depth});
        return false;
    });
    size_t next = 0;
    return subtreeStateHash(order, next);
}

uint64_t UserInterface::subtreeStateHash(const std::vector<HashedElement>& order,
                                         size_t& next) const {
    const uint32_t top = order[next].depth;
    openHashes.clear();
    do {
        const HashedElement& visited = order[next++];
        closeOpenHashes(visited.depth - top);
        openHashes.push_back(visited.element->ownStateHash.of(*visited.element));
    } while (next < order.size() && order[next].depth > top);
    return closeOpenHashes(0);
}

// openHashes holds the hashes of the elements from the top of a walk down to
// the one visited last; an element closes every open hash at its own depth
// or below, folding each into its parent's.
uint64_t UserInterface::closeOpenHashes(size_t kept) const {
    while (openHashes.size() > kept) {
        const uint64_t closed = openHashes.back().value();
        openHashes.pop_back();
        if (openHashes.empty()) {
            return closed;
        }
        openHashes.back().add(closed);
    }
    return 0;
}

} // namespace Vorel
