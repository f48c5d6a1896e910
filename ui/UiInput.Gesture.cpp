/*
 * Delivers contact events and carries out what follows from them: touch scrolling, change of
 * owner, long presses and the end of a contact. Handlers are copied before they are called, owner
 * first and co-targets after. advance() is the timed part: it moves scrolling on, fires due long
 * presses, and then cancels contacts whose owner is no longer available. finish() and
 * finishContact() send the closing events but do not remove the contact, which is left to the
 * caller.
 */
#include "ui/UiInput.h"
#include "ui/UiInputDepth.h"
#include "ui/UserInterface.h"

#include <cmath>

namespace Vorel {

namespace {

// The handlers of the owner and then of the co-targets for one kind, copied
// so that a handler may change the contact or the tree while they run.
std::vector<InputHandler> handlersFor(const UiInput::Contact& contact, InputKind kind) {
    std::vector<InputHandler> handlers;
    if (contact.owner.handles(kind)) {
        handlers.push_back(contact.owner.handlers[kindIndex(kind)]);
    }
    for (const InputTarget& target : contact.coTargets) {
        if (target.handles(kind)) {
            handlers.push_back(target.handlers[kindIndex(kind)]);
        }
    }
    return handlers;
}

void deliver(const std::vector<InputHandler>& handlers, const InputEvent& event) {
    for (const InputHandler& handler : handlers) {
        handler(event);
    }
}

} // namespace

void UiInput::emit(UserInterface& ui, const Contact& contact, InputKind kind, const std::string& phase) {
    const std::vector<InputHandler> handlers = handlersFor(contact, kind);
    bool build = !handlers.empty();
    // A touch scroll needs the event for its motion, so it is built even if there is no drag
    // handler.
    if (kind == InputKind::Drag) {
        build = build || contact.owner.touchScroll ||
                std::any_of(contact.coTargets.begin(), contact.coTargets.end(),
                            [](const InputTarget& target) { return target.touchScroll; });
    }
    if (!build) {
        return;
    }
    const InputEvent e = event(ui, contact, kind, phase);
    if (kind == InputKind::Drag && contact.owner.touchScroll) {
        // The start uses the displacement, so the travel spent on reaching the tolerance is not
        // lost; later events add their delta. The sign is turned because content follows the
        // finger: 30 down at scale 2 scrolls by -15.
        const Point motion = phase == "start" ? e.displacement : e.delta;
        scrollBy(ui, contact.owner.elementId, e, Point(-motion.x / ui.uiScale, -motion.y / ui.uiScale), true,
                 contact.pressTime);
    }
    deliver(handlers, e);
}

void UiInput::finish(UserInterface& ui, const std::string& key, const std::string& phase, const std::string& reason) {
    const auto found = contacts.find(key);
    if (found != contacts.end()) {
        Contact contact = found->second;
        finishContact(ui, contact, phase, reason);
    }
}

void UiInput::finishContact(UserInterface& ui, Contact& contact, const std::string& phase, const std::string& reason) {
    // An ended contact gets no closing events, so an inert press that never sent a start sends no
    // end either.
    if (contact.ended) {
        return;
    }
    if (contact.dragging && contact.owner.touchScroll) {
        const Point last = contact.sample.position - contact.lastPosition;
        // The release sample has updated the contact without going through move(), so its last
        // motion is scrolled here, before the session is released.
        if (phase == "end" && std::hypot(last.x, last.y) > 0.0f) {
            const InputEvent change = event(ui, contact, InputKind::Drag, "change");
            scrollBy(ui, contact.owner.elementId, change,
                     Point(-change.delta.x / ui.uiScale, -change.delta.y / ui.uiScale), true, contact.pressTime);
        }
        scrollRelease(ui, contact.owner.elementId, contact.sample.timestamp, phase == "cancel");
    }
    // The drag began inside the press, so it is closed first.
    for (const InputKind kind : {InputKind::Drag, InputKind::Press}) {
        if (kind == InputKind::Drag && !contact.dragging) {
            continue;
        }
        const std::vector<InputHandler> handlers = handlersFor(contact, kind);
        if (handlers.empty()) {
            continue;
        }
        InputEvent e = event(ui, contact, kind, phase);
        e.reason = reason;
        deliver(handlers, e);
    }
}

// Makes the target the owner of a running contact. If the element changes, the old owner gets a
// cancel and the new one a press start. In both cases the contact can no longer activate or fire a
// long press from its timer.
void UiInput::takeover(UserInterface& ui, const std::string& key, const InputTarget& target) {
    auto found = contacts.find(key);
    if (found == contacts.end()) {
        return;
    }
    if (target.elementId != found->second.owner.elementId) {
        finish(ui, key, "cancel", "superseded");
        found = contacts.find(key);
        if (found == contacts.end()) {
            return;
        }
        Contact& contact = found->second;
        contact.owner = target;
        if (const UiElement* element = target.elementId > 0 ? ui.findElement(target.elementId) : nullptr) {
            contact.owner.origin = element->origin();
        }
        // Co-targets belonged to the old owner and have just been cancelled; left in place they
        // would go on receiving events.
        contact.coTargets.clear();
        contact.dragging = false;
        emit(ui, Contact(contact), InputKind::Press, "start");
        found = contacts.find(key);
        if (found == contacts.end()) {
            return;
        }
    }
    found->second.activatable = false;
    found->second.longPressArmed = false;
}

void UiInput::advance(UserInterface& ui, double nowMs) {
    const Depth entry(*this, ui);
    advanceScroll(ui, nowMs);
    if (!contacts.empty() && ui.anyLayoutDirty()) {
        ui.performLayout();
    }
    std::vector<std::string> keys;
    // Availability is judged before long-press handlers run. These contacts are skipped there and
    // cancelled afterwards.
    std::vector<std::string> unavailable;
    for (const auto& [key, contact] : contacts) {
        keys.push_back(key);
        if (contact.owner.elementId > 0 && !ownerAvailable(ui, contact)) {
            unavailable.push_back(key);
        }
    }
    for (const std::string& key : keys) {
        const auto found = contacts.find(key);
        if (found == contacts.end() || std::find(unavailable.begin(), unavailable.end(), key) != unavailable.end()) {
            continue;
        }
        Contact& contact = found->second;
        // The limit is inclusive: a press at 1000 with 500 ms fires from 1500 on.
        if (contact.ended || contact.longPressed || contact.dragging || !contact.longPressArmed ||
            !contact.longPressTarget || nowMs < contact.pressTime + contact.longPressTarget->options.longPressMs) {
            continue;
        }
        // A finger at rest sends no samples, so the contact still carries an older time.
        contact.sample.timestamp = nowMs;
        const InputTarget target = *contact.longPressTarget;
        takeover(ui, key, target);
        const auto held = contacts.find(key);
        if (held != contacts.end()) {
            // The flag is set before the handler runs. It prevents a repeat on the next advance, a
            // later drag search and the activation on release.
            held->second.longPressed = true;
            emit(ui, Contact(held->second), InputKind::LongPress, "");
        }
    }
    for (const std::string& key : unavailable) {
        if (!contacts.count(key)) {
            continue;
        }
        if (isTransformContact(key)) {
            emitTransform(ui, "cancel", "owner-unavailable");
            dropTransform();
        }
        finish(ui, key, "cancel", "owner-unavailable");
        contacts.erase(key);
    }
    // An entry whose expiry equals the current time is kept, in line with the inclusive comparison
    // in activate().
    std::erase_if(lastActivations, [nowMs](const auto& entry) { return entry.second.expires < nowMs; });
}

} // namespace Vorel
