/*
 * Remembers drop targets by window and element, with element -1 for the whole window, and finds
 * the one under a point. lookup tries the element at the point, then its ancestors, then the whole
 * window, and returns a copy with the point's local position filled in. A default Target means
 * that nothing matched.
 */
#include "compositor/DropTargetRegistry.h"

#include "app/Point.h"
#include "ui/UserInterface.h"

#include <utility>

namespace Tesk {

void DropTargetRegistry::set(uint32_t windowId, TeskDrag::Target target) {
    const int32_t elementId = target.elementId;
    windows[windowId][elementId] = std::move(target);
}

void DropTargetRegistry::remove(uint32_t windowId, int32_t elementId) {
    const auto window = windows.find(windowId);
    if (window == windows.end()) {
        return;
    }
    window->second.erase(elementId);
    // Dropping the emptied map keeps the rule that a window listed here has at least one target.
    if (window->second.empty()) {
        windows.erase(window);
    }
}

void DropTargetRegistry::forgetWindow(uint32_t windowId) {
    windows.erase(windowId);
}

void DropTargetRegistry::clear() {
    windows.clear();
}

TeskDrag::Target DropTargetRegistry::lookup(uint32_t windowId, float x, float y,
                                            const Vorel::UserInterface* ui) const {
    const auto window = windows.find(windowId);
    if (window == windows.end()) {
        return {};
    }
    if (ui != nullptr) {
        if (auto found = elementTarget(window->second, *ui, x, y)) {
            return std::move(*found);
        }
    }
    const auto whole = window->second.find(-1);
    if (whole == window->second.end()) {
        return {};
    }
    TeskDrag::Target found = whole->second;
    // Here the position stays in the window's own units, without the division by uiScale that
    // elements get.
    found.localX = x;
    found.localY = y;
    return found;
}

std::optional<TeskDrag::Target> DropTargetRegistry::elementTarget(const ElementTargets& targets,
                                                                  const Vorel::UserInterface& ui,
                                                                  float x, float y) {
    Point canvas(x, y);
    // With a uiScale of 2, x 300 becomes 150 on the canvas, and an element starting at 100 gets
    // localX 50.
    if (ui.uiScale > 0.0f) {
        canvas = Point(canvas.x / ui.uiScale, canvas.y / ui.uiScale);
    }
    // An element without a target leaves the drop to its nearest ancestor that has one, and the
    // position is then measured from that ancestor's corner.
    for (int32_t id = ui.findAt(canvas); id != -1; id = ui.findParentOf(id)) {
        const auto entry = targets.find(id);
        const Vorel::UserInterface::Element* element = ui.findElement(id);
        if (entry != targets.end() && element != nullptr) {
            TeskDrag::Target found = entry->second;
            found.localX = canvas.x - element->bounds.min.x;
            found.localY = canvas.y - element->bounds.min.y;
            return found;
        }
    }
    return std::nullopt;
}

} // namespace Tesk

namespace TeskGlobal {

namespace {

Tesk::DropTargetRegistry processDropTargets;

} // namespace

Tesk::DropTargetRegistry& dropTargets() {
    return processDropTargets;
}

} // namespace TeskGlobal
