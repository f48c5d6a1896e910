/*
 * Supplies the shared groundwork of the gesture code: hit paths, event construction, target
 * selection, owner checks and the next timer deadline. Positions arrive in surface pixels and are
 * divided by uiScale for hit testing and element-local coordinates. Apart from the interaction
 * counter and dropTransform, the functions leave the recogniser's state alone. Element id 0 stands
 * for the window, -1 for no element.
 */
#include "ui/UiInput.h"

#include "ui/UserInterface.h"

#include <algorithm>
#include <atomic>

namespace Vorel {

namespace {

// Counting starts at 1, which keeps ids apart from the 0 that interactionNumber yields for
// unreadable text. Atomic, so concurrent callers get different ids.
std::atomic<uint64_t> nextInteraction{1};

const char* buttonName(int32_t button) {
    static constexpr const char* names[] = {"primary", "secondary", "middle", "back", "forward"};
    return button >= 0 && button < 5 ? names[button] : "other";
}

Point toCanvas(const UserInterface& ui, Point surface) {
    return Point(surface.x / ui.uiScale, surface.y / ui.uiScale);
}

} // namespace

std::string nextInteractionId() {
    return std::to_string(nextInteraction.fetch_add(1));
}

std::vector<int32_t> UiInput::path(const UserInterface& ui, Point surfacePosition) const {
    std::vector<int32_t> ids;
    // Climbs from the hit element to its root; a position over no element gives an empty path.
    for (int32_t id = ui.findAt(toCanvas(ui, surfacePosition)); id != -1; id = ui.findParentOf(id)) {
        // A damaged parent chain must not loop.
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            break;
        }
        ids.push_back(id);
    }
    return ids;
}

bool UiInput::inside(const UserInterface& ui, const Contact& contact, int32_t elementId) const {
    const Point at = contact.sample.position;
    if (elementId == 0) {
        // The right and bottom edges are outside: at width 800, x 799.5 is in and 800 is out.
        return 0.0f <= at.x && at.x < ui.outputSize.x && 0.0f <= at.y && at.y < ui.outputSize.y;
    }
    // Hit testing decides, so a hit on a descendant counts as inside, while an element covered by
    // an unrelated one does not.
    const std::vector<int32_t> ids = path(ui, at);
    return std::find(ids.begin(), ids.end(), elementId) != ids.end();
}

InputEvent UiInput::event(const UserInterface& ui, const Contact& contact, InputKind kind,
                          const std::string& phase) const {
    const InputSample& sample = contact.sample;
    InputEvent e;
    e.kind = static_cast<uint32_t>(kind);
    e.phase = phase;
    e.interactionId = contact.interactionId;
    e.source = sample.source;
    e.button = buttonName(sample.button);
    e.pointerIds = {sample.pointerName()};
    e.windowId = sample.windowId;
    e.targetId = contact.targetId;
    e.ownerId = contact.owner.elementId;
    e.modifiers = sample.modifiers;
    e.inside = contact.hasInsideOverride ? contact.insideOverride : inside(ui, contact, contact.owner.elementId);
    e.timestamp = sample.timestamp;
    e.position = sample.position;
    e.canvas = toCanvas(ui, sample.position);
    const UiElement* owner = contact.owner.elementId > 0 ? ui.findElement(contact.owner.elementId) : nullptr;
    // The live origin follows layout changes; the origin stored in the target serves window owners
    // and elements that no longer exist.
    e.local = e.canvas - (owner ? owner->origin() : contact.owner.origin);
    e.start = contact.startPosition;
    e.delta = sample.position - contact.lastPosition;
    e.displacement = sample.position - contact.startPosition;
    // A transform combines two pointers, so the readings of a single one are left out.
    if (kind != InputKind::Transform) {
        e.pressure = sample.pressure;
        e.contactOrientation = sample.orientation;
        e.contactSize = sample.contactSize;
    }
    return e;
}

std::optional<double> UiInput::deadline() const {
    std::optional<double> earliest;
    const auto consider = [&earliest](double time) {
        if (!earliest || time < *earliest) {
            earliest = time;
        }
    };
    for (const auto& [key, contact] : contacts) {
        // A long press is due at press time plus its delay: pressed at 1000 with 500 ms gives
        // 1500. Dragging, ending or having fired already removes it.
        if (!contact.ended && !contact.longPressed && !contact.dragging && contact.longPressArmed &&
            contact.longPressTarget) {
            consider(contact.pressTime + contact.longPressTarget->options.longPressMs);
        }
    }
    for (const auto& [id, session] : scrollSessions) {
        // Held sessions wait for input, not for time. Coasting ones want a step 16 ms after the
        // last, roughly a frame at 60 Hz; idle ones wake at their stop deadline.
        if (!session.held) {
            consider(session.coasting ? session.lastStepTime + 16.0 : session.stopDeadline);
        }
    }
    return earliest;
}

InputTarget UiInput::elementTarget(const UserInterface& ui, int32_t elementId, bool touch) const {
    InputTarget target;
    target.elementId = elementId;
    target.options = windowOptions;
    if (const UiElement* element = ui.findElement(elementId)) {
        target.options = effectiveInputOptions(windowOptions, element->inputOptions);
        target.handlers = element->handlers;
        target.origin = element->origin();
        // For touch, the scroll axis replaces the configured drag axis, so a drag follows the
        // direction the element can scroll.
        if (element->scrollEnabled && touch) {
            target.touchScroll = true;
            target.options.dragAxis = element->scrollAxis;
        }
    }
    return target;
}

std::vector<InputTarget> UiInput::eligibleWindowTargets(InputKind kind, const InputSample* pressSample) const {
    std::vector<InputTarget> eligible;
    if (!windowTargets) {
        return eligible;
    }
    for (InputTarget& target : windowTargets()) {
        // With a press sample its button decides and kind is ignored.
        if (pressSample ? target.takesPress(pressSample->button) : target.handles(kind)) {
            eligible.push_back(std::move(target));
        }
    }
    keepPlainTargets(eligible);
    return eligible;
}

void keepPlainTargets(std::vector<InputTarget>& targets) {
    const bool anyPlain =
        std::any_of(targets.begin(), targets.end(), [](const InputTarget& t) { return !t.fallback; });
    if (anyPlain) {
        std::erase_if(targets, [](const InputTarget& t) { return t.fallback; });
    }
}

bool UiInput::ownerAvailable(const UserInterface& ui, const Contact& contact) const {
    int32_t id = contact.owner.elementId;
    if (id <= 0) {
        return true;
    }
    size_t steps = 0;
    while (true) {
        const UiElement* element = ui.findElement(id);
        // Every ancestor must exist and be enabled. A chain longer than the number of elements
        // must contain a loop, so the step count ends it.
        if (!element || !element->enabled || ++steps > ui.elements.size()) {
            return false;
        }
        if (element->parent == -1) {
            // A parentless element counts only while it is listed as a root; a detached subtree is
            // unavailable.
            return std::find(ui.roots.begin(), ui.roots.end(), static_cast<uint64_t>(id)) != ui.roots.end();
        }
        id = element->parent;
    }
}

bool UiInput::isTransformContact(const std::string& key) const {
    return transform && (transform->firstKey == key || transform->secondKey == key);
}

void UiInput::dropTransform() {
    transform.reset();
    // Cleared together, so a pending change does not outlive its gesture.
    transformChangePending = false;
}

} // namespace Vorel
