#include "ui/UserInterface.h"

#include "ui/DebugLine.h"
#include "ui/UiLayout.h"

#include <algorithm>
#include <cstring>

namespace Vorel {

namespace {

// Bit for bit, so that a bound turning from 0 to -0 counts as a move: what
// is laid out below it could differ in the sign of a zero.
bool sameBits(const AABB& a, const AABB& b) {
    return std::memcmp(&a, &b, sizeof(AABB)) == 0;
}

} // namespace

UserInterface::UserInterface(Point outputSize)
    : outputSize(outputSize)
    , canvasSize(outputSize) {
    input.windowTargets = [this] { return windowTargets(); };
}

std::vector<InputTarget> UserInterface::windowTargets() const {
    std::vector<InputTarget> targets;
    targets.reserve(windowHandlers.size());
    for (const auto& [key, handlers] : windowHandlers) {
        InputTarget target;
        target.options = input.windowOptions;
        if (handlers) {
            target.handlers = *handlers;
        }
        target.ownerKey = key;
        targets.push_back(std::move(target));
    }
    return targets;
}

void UserInterface::cancelInput(const std::string& reason, int32_t elementId, const void* owner) {
    const std::shared_ptr<UserInterface> keepAlive = weak_from_this().lock();
    input.cancel(*this, reason, elementId, owner);
}

void UserInterface::setOutputSize(Point size) {
    if (size == outputSize) {
        return;
    }
    outputSize = size;
    recomputeCanvas();
}

void UserInterface::setUiScaling(Point size, UiScaleMode mode) {
    designSize = size;
    scaleMode = mode;
    recomputeCanvas();
}

void UserInterface::recomputeCanvas() {
    const Point out(std::max(outputSize.x, 1.0f), std::max(outputSize.y, 1.0f));
    const float designWidth = std::max(designSize.x, 1.0f);
    const float designHeight = std::max(designSize.y, 1.0f);
    float scale = 1.0f;
    switch (scaleMode) {
    case UiScaleMode::MatchWidth:
        scale = out.x / designWidth;
        break;
    case UiScaleMode::MatchHeight:
        scale = out.y / designHeight;
        break;
    case UiScaleMode::Expand:
        scale = std::min(out.y / designHeight, out.x / designWidth);
        break;
    default:
        break;
    }
    if (!(scale > 0.0f)) {
        scale = 1.0f;
    }
    uiScale = scale;
    setCanvasSize(Point(out.x / scale, out.y / scale));
}

void UserInterface::setCanvasSize(Point size) {
    if (size == canvasSize) {
        return;
    }
    canvasSize = size;
    for (auto& [id, element] : elements) {
        markLayoutDirty(element);
    }
}

int32_t UserInterface::findIn(const Element& element, Point point) const {
    if (!element.enabled || !element.contains(point)) {
        return -1;
    }
    debugLine(Debug::Channel::MouseEvents, [&](std::ostream& out) {
        out << "[mouse] UI findAt: globalPoint=(" << point.x << "," << point.y << ") localPoint=(" << point.x
            << "," << point.y << ") in element id=" << element.id << " name='" << element.name
            << "' hitTarget=" << (element.hitTarget ? "true" : "false");
    });
    int32_t result = element.hitTarget ? element.elementId() : -1;
    const auto visit = [&](const Element& child) {
        const int32_t hit = findIn(child, point);
        if (hit >= 0) {
            result = hit;
            debugLine(Debug::Channel::MouseEvents,
                      [&](std::ostream& out) { out << "[mouse] UI findAt: child element matched id=" << hit; });
        }
    };
    // A long list is hit through its grid, or else through the tree order,
    // without looking up each of its children.
    if (const HitGrid* grid = hitIndex.gridFor(treeOrder, element, layoutPasses)) {
        for (const UiElement* child : grid->candidatesAt(point)) {
            if (child->enabled) {
                visit(*child);
            }
        }
    } else if (!treeOrder.forEnabledChildren(element, visit)) {
        forEnabled(*this, element.children, visit);
    }
    return result;
}

int32_t UserInterface::findAt(Point point) const {
    int32_t result = -1;
    for (const uint64_t rootId : roots) {
        const Element* root = findElement(static_cast<int32_t>(rootId));
        if (!root) {
            continue;
        }
        if (const int32_t hit = findIn(*root, point); hit != -1) {
            result = hit;
        }
    }
    return result;
}

void UserInterface::performLayout() {
    if (layoutPasses == 0 || !(canvasSize == layoutCanvas)) {
        layoutEverything();
    } else if (anyLayoutDirty()) {
        layoutChanged();
    }
}

void UserInterface::layoutEverything() {
    ++layoutPasses;
    for (const uint64_t rootId : roots) {
        if (Element* root = findElement(static_cast<int32_t>(rootId))) {
            root->bounds = AABB(Point(0.0f, 0.0f), canvasSize);
            placeChildrenBelow(*root, true);
        }
    }
    layoutCanvas = canvasSize;
    clearLayoutDirty();
}

// A container is laid out from its own bounds and its children's settings,
// never from what its children hold: a change moves the dirty element's
// siblings and what lies below the elements that moved, and nothing above.
void UserInterface::layoutChanged() {
    // Past a share of the tree, finding what moved costs more than it saves.
    if (layoutDirtyIds.size() > elements.size() / 4) {
        layoutEverything();
        return;
    }
    ++layoutPasses;
    std::vector<std::pair<Element*, size_t>> containers;
    for (const int32_t id : layoutDirtyIds) {
        if (Element* dirty = findElement(id)) {
            if (const auto container = containerToRelayout(*dirty)) {
                containers.push_back(*container);
            }
        }
    }
    // Parents first: a container an earlier one reached is placed already.
    std::stable_sort(containers.begin(), containers.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [container, depth] : containers) {
        if (container->childrenPlacedInPass != layoutPasses) {
            placeChildrenBelow(*container, container->layoutDirty);
        }
    }
    clearLayoutDirty();
}

std::optional<std::pair<UserInterface::Element*, size_t>> UserInterface::containerToRelayout(Element& dirty) {
    size_t depth = 0;
    if (dirty.parent == -1) {
        if (!holds(roots, dirty.id)) {
            return std::nullopt;
        }
        dirty.bounds = AABB(Point(0.0f, 0.0f), canvasSize);
        return std::pair{&dirty, depth};
    }
    Element* parent = findElement(dirty.parent);
    if (!parent || !placesChildren(*parent, depth)) {
        return std::nullopt;
    }
    return std::pair{parent, depth};
}

bool UserInterface::placesChildren(const Element& element, size_t& depth) const {
    const Element* current = &element;
    for (depth = 0; current->parent != -1; ++depth) {
        if (!current->enabled || depth > maxTreeDepth) {
            return false;
        }
        current = findElement(current->parent);
        if (!current) {
            return false;
        }
    }
    return holds(roots, current->id);
}

// Parents before children and children in order, as a whole pass walks;
// the elements wait on a list rather than the call stack.
void UserInterface::placeChildrenBelow(Element& top, bool whole) {
    std::vector<std::pair<Element*, bool>> waiting{{&top, whole}};
    std::vector<AABB> before;
    while (!waiting.empty()) {
        const auto [container, wholeSubtree] = waiting.back();
        waiting.pop_back();
        // A subtree placed whole needs no comparison, so a whole pass keeps
        // no copy of the bounds it writes.
        before.clear();
        if (!wholeSubtree) {
            for (const uint64_t id : container->children) {
                const Element* child = findElement(static_cast<int32_t>(id));
                before.push_back(child ? child->bounds : AABB());
            }
        }
        UiLayout::layoutChildren(*this, *container);
        container->childrenPlacedInPass = layoutPasses;
        treeWork.add(container->children.size() + 1);
        const size_t first = waiting.size();
        for (size_t index = 0; index < container->children.size(); ++index) {
            Element* child = findElement(static_cast<int32_t>(container->children[index]));
            if (!child || !child->enabled) {
                continue;
            }
            const bool dirty = child->layoutDirty;
            if (wholeSubtree || dirty || !sameBits(before[index], child->bounds)) {
                waiting.emplace_back(child, wholeSubtree || dirty);
            }
        }
        std::reverse(waiting.begin() + static_cast<std::ptrdiff_t>(first), waiting.end());
    }
}

void UserInterface::clearLayoutDirty() {
    for (const int32_t id : layoutDirtyIds) {
        if (Element* element = findElement(id)) {
            element->layoutDirty = false;
        }
    }
    layoutDirtyIds.clear();
}

bool UserInterface::anyLayoutDirty() const {
    return !layoutDirtyIds.empty();
}

void UserInterface::markLayoutDirty(Element& element) {
    if (!element.layoutDirty) {
        element.layoutDirty = true;
        rememberLayoutDirty(element.elementId());
    }
}

// Destroyed elements leave their ids behind until the next layout pass; a UI
// that is not drawn for long drops them once they outnumber its elements.
void UserInterface::rememberLayoutDirty(int32_t id) {
    if (layoutDirtyIds.size() >= 2 * elements.size() + 16) {
        std::erase_if(layoutDirtyIds, [this](int32_t listed) {
            const Element* element = findElement(listed);
            return element == nullptr || !element->layoutDirty;
        });
    }
    layoutDirtyIds.push_back(id);
}


} // namespace Vorel
