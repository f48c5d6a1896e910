#include "ui/UserInterface.h"

#include "ui/DebugLine.h"
#include "ui/UiLayout.h"

#include <algorithm>

namespace Vorel {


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
    ++layoutPasses;
    for (const uint64_t rootId : roots) {
        if (Element* root = findElement(static_cast<int32_t>(rootId))) {
            root->bounds = AABB(Point(0.0f, 0.0f), canvasSize);
            UiLayout::layout(*this, *root);
        }
    }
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
