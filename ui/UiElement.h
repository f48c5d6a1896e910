#pragma once

#include "app/AABB.h"
#include "app/Point.h"
#include "renderer/Model.h"
#include "scene/Renderable.h"
#include "ui/ContainerLayout.h"
#include "ui/InputHandlers.h"
#include "ui/InputOptions.h"
#include "ui/ItemLayout.h"
#include "ui/OwnStateHash.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {

class UserInterface;

// One rectangle of a window's element tree. Owned by value by its UI's element
// map; the tree is kept as id lists, so an element never points at another.
struct UiElement {
    // What every frame reads of every element (the walk, preparation, the
    // state hash and drawing) comes first, so that a frame touches a few
    // cache lines of each element rather than most of it.
    uint64_t id = 0;
    UserInterface* owner = nullptr;
    std::shared_ptr<Renderable> renderable;
    std::vector<uint64_t> children;
    // Canvas rectangle written by the layout.
    AABB bounds;
    AABB reportedBounds;
    Point normalizedOrigin;
    Point scrollOffset;
    float clipMaskAlphaThreshold = 0.01f;
    // 0 start, 1 centre, 2 end, per axis.
    int32_t contentAlignX = 0;
    int32_t contentAlignY = 0;
    // 1: the aligned content is clamped into the bounds; anything else: raw.
    int32_t contentPositioning = 1;
    // 0 propagate, 1 composite.
    int32_t opacityMode = 0;
    // A disabled element hides its subtree from drawing, hit testing and its
    // parent's layout.
    bool enabled = true;
    bool hitTarget = false;
    bool inheritAnimation = true;
    bool clipToBounds = false;
    // Children are clipped by a mask made from this element's own drawing.
    bool clipToMask = false;
    bool scrollEnabled = false;
    bool originNormalized = false;
    bool contentFill = false;
    bool reportedBoundsValid = false;
    // Set only through the owner's markLayoutDirty.
    bool layoutDirty = true;
    // Where the owner's tree order last put the element.
    uint32_t treeOrderIndex = 0;
    // Written while hashing, which leaves the element's state as it is.
    mutable OwnStateHash ownStateHash;

    // 'x', 'y'; anything else scrolls both axes.
    char scrollAxis = 'y';
    float wheelStep = 40.0f;
    float friction = 8.0f;
    float minVelocity = 5.0f;
    double stopDelay = 100.0;
    // Largest offset per axis, written by the layout.
    Point scrollLimit;

    InputHandlers handlers;
    std::optional<InputOptions> inputOptions;

    ContainerLayout layout;
    ItemLayout item;
    std::string name;
    std::string compositeKey;
    // Shared with the draws queued of it, which outlive the element when it
    // is destroyed before the frame is recorded.
    std::shared_ptr<vkr::Model> compositeQuad;
    std::array<float, 2> compositeQuadSize{0.0f, 0.0f};
    int32_t parent = -1;
    // The layout pass that last placed this element's children.
    uint64_t childrenPlacedInPass = 0;

    int32_t elementId() const { return static_cast<int32_t>(id); }
    // Inside the bounds: min inclusive, max exclusive, NaN outside.
    bool contains(Point point) const;
    // The top-left corner of the bounds.
    Point origin() const { return bounds.min; }
};

} // namespace Vorel
