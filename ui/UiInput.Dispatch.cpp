/*
 * Turns raw input samples into contacts and gestures. dispatch() brings layout and timers up to
 * date, then routes the sample by kind. A press collects candidate targets along the hit path and
 * stores a contact; later samples of that pointer update it, may start a drag, and on release may
 * activate a target. Wheel samples use a temporary contact that is not stored. Handlers can change
 * the contacts map, so contacts are looked up again by key after events, and events are sent from
 * copies.
 */
#include "ui/UiInput.h"
#include "ui/UiInputDepth.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vorel {

namespace {

float distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The button is part of the key, so two buttons held on one pointer are two separate contacts.
// Device "a", pointer "1" and button 0 give "a:1:0".
std::string contactKey(const InputSample& sample) {
    return sample.device + ":" + sample.pointerId + ":" + std::to_string(sample.button);
}

// Takes the new sample into the contact, keeping the press button and the
// contact details the new sample lacks.
void updateContact(const UserInterface& ui, UiInput::Contact& contact, InputSample next) {
    // The old position has to be saved before the sample is replaced at the end; it is the base
    // for the motion since the last sample.
    contact.lastPosition = contact.sample.position;
    // The element may have moved since the press, through scrolling or layout, so its origin is
    // read afresh.
    if (const UiElement* owner = contact.owner.elementId > 0 ? ui.findElement(contact.owner.elementId) : nullptr) {
        contact.owner.origin = owner->origin();
    }
    // A sample without a position keeps the previous one, so it adds no travel.
    if (!next.hasPosition) {
        next.position = contact.sample.position;
    }
    // A move matches contacts whatever its own button is, while release and cancel are matched by
    // button. Taking over the button of a move could leave the contact without its release.
    next.button = contact.sample.button;
    next.pressure = next.pressure ? next.pressure : contact.sample.pressure;
    next.orientation = next.orientation ? next.orientation : contact.sample.orientation;
    next.contactSize = next.contactSize ? next.contactSize : contact.sample.contactSize;
    contact.sample = std::move(next);
    // The greatest distance reached is kept, not the current one. A press at (0,0) that moves to
    // (6,8) and back still has a travel of 10, so returning to the start does not make it a click
    // again.
    contact.maxTravel = std::max(contact.maxTravel, distance(contact.startPosition, contact.sample.position));
}

} // namespace

bool UiInput::dispatch(UserInterface& ui, const InputSample& incoming) {
    const Depth entry(*this, ui);
    // Hit testing below depends on element geometry, so pending layout is done first.
    if (ui.anyLayoutDirty()) {
        ui.performLayout();
    }
    InputSample sample = incoming;
    if (sample.kind == InputSample::FrameEnd) {
        // Framed moves only mark the transform as changed. When both fingers move within a frame,
        // this sends one change instead of two.
        if (transformChangePending && transform) {
            emitTransform(ui, "change", "");
        }
        transformChangePending = false;
        advance(ui, sample.timestamp);
        return false;
    }
    if (sample.kind == InputSample::Leave && sample.pointerId == "*") {
        leaveAll(ui, sample, "*");
        return false;
    }
    // Timers run before the sample is applied. With a long press due after 500 ms, a press at 0
    // and a release at 600 give the long press first, and the release then no longer activates.
    advance(ui, sample.timestamp);
    switch (sample.kind) {
    case InputSample::Leave:
        // A leave without a position is reported at the last place where the pointer hovered.
        if (const auto known = hoverSamples.find(sample.pointerKey()); !sample.hasPosition && known != hoverSamples.end()) {
            sample.position = known->second.position;
        }
        if (sample.source == "mouse") {
            hover(ui, sample);
        }
        return false;
    case InputSample::Cancel:
        if (sample.pointerId == "*") {
            return cancelDevice(ui, sample);
        }
        return pointerSample(ui, sample);
    case InputSample::Move:
        if (sample.source == "mouse") {
            hover(ui, sample);
        }
        return pointerSample(ui, sample);
    case InputSample::Release:
        return pointerSample(ui, sample);
    case InputSample::AxisStop:
        return axisStop(ui, sample);
    case InputSample::Scroll:
        return wheel(ui, sample);
    case InputSample::Press:
        return press(ui, sample);
    default:
        return false;
    }
}

void UiInput::leaveAll(UserInterface& ui, const InputSample& sample, const std::string& device) {
    // hover() writes to hoverSamples, so the loop runs over a copy.
    const std::map<std::string, InputSample> stored = hoverSamples;
    for (const auto& [key, hovered] : stored) {
        if (device != "*" && hovered.device != device) {
            continue;
        }
        InputSample leave = hovered;
        leave.kind = InputSample::Leave;
        if (sample.kind == InputSample::Leave) {
            leave.timestamp = sample.timestamp;
        }
        hover(ui, leave);
    }
}

// Applies a move, release or cancel to the contacts of its pointer. A move reaches the contacts of
// all its buttons, the other kinds just the one with the same button. The result is true if one of
// the contacts was owned by an element, not by a window target.
bool UiInput::pointerSample(UserInterface& ui, const InputSample& sample) {
    std::vector<std::string> keys;
    for (const auto& [key, contact] : contacts) {
        if (contact.sample.pointerId == sample.pointerId && contact.sample.device == sample.device &&
            (sample.kind == InputSample::Move || contact.sample.button == sample.button)) {
            keys.push_back(key);
        }
    }
    bool owned = false;
    for (const std::string& key : keys) {
        const auto found = contacts.find(key);
        if (found == contacts.end()) {
            continue;
        }
        owned = owned || found->second.owner.elementId != 0;
        updateContact(ui, found->second, sample);
        if (isTransformContact(key)) {
            if (sample.kind == InputSample::Move) {
                if (sample.framed) {
                    transformChangePending = true;
                } else {
                    emitTransform(ui, "change", "");
                }
                // While a contact belongs to the transform, its moves feed that alone: no press
                // change is sent and no drag is looked for.
                continue;
            }
            // Lifting or cancelling one of the two contacts ends the transform for both. This
            // contact then goes on to its own release or cancel below.
            const bool released = sample.kind == InputSample::Release;
            emitTransform(ui, released ? "end" : "cancel", released ? "" : sample.cancelReason);
            dropTransform();
        }
        if (sample.kind == InputSample::Move) {
            move(ui, key);
        } else if (sample.kind == InputSample::Release) {
            release(ui, key);
        } else {
            finish(ui, key, "cancel", sample.cancelReason);
            contacts.erase(key);
        }
    }
    // Handlers may have made the owner of another contact unavailable, so the check is run again
    // at the same time stamp.
    advance(ui, sample.timestamp);
    return owned;
}

bool UiInput::press(UserInterface& ui, const InputSample& sample) {
    const std::string key = contactKey(sample);
    // A second press with no release in between closes the old contact first, so its handlers
    // still get an end to the start they were sent.
    if (contacts.count(key)) {
        finish(ui, key, "cancel", "restarted");
        contacts.erase(key);
    }
    Contact contact;
    contact.sample = sample;
    contact.interactionId = nextInteractionId();
    contact.key = key;
    contact.startPosition = sample.position;
    contact.lastPosition = sample.position;
    contact.pressTime = sample.timestamp;
    const std::vector<int32_t> ids = path(ui, sample.position);
    contact.targetId = ids.empty() ? -1 : ids.front();
    for (const int32_t id : ids) {
        if (ui.findElement(id)) {
            InputTarget target = elementTarget(ui, id, sample.isTouch());
            if (target.takesPress(sample.button)) {
                contact.candidates.push_back(std::move(target));
            }
        }
    }
    // Window targets are asked when no element on the path takes the press. The first one becomes
    // the owner, and the others receive the same events as co-targets.
    if (contact.candidates.empty()) {
        contact.candidates = eligibleWindowTargets(InputKind::Press, &sample);
        if (contact.candidates.size() > 1) {
            contact.coTargets.assign(contact.candidates.begin() + 1, contact.candidates.end());
        }
    }
    for (const int32_t id : ids) {
        if (const auto session = scrollSessions.find(id); session != scrollSessions.end()) {
            // Pressing on a path with a held scroll session makes the new contact inert: it is
            // stored as ended and sends no press events. A session that is not held is stopped by
            // the press instead.
            if (session->second.held) {
                contact.ended = true;
            } else {
                scrollNotify(ui, id, "cancel", Point(), "interrupted");
            }
        }
    }
    // Without a candidate nothing is stored, so later moves and releases of this pointer find no
    // contact. A running scroll has still been interrupted above.
    if (contact.candidates.empty()) {
        return false;
    }
    // Candidate order counts before kind order: the nearest candidate with one of the kinds wins,
    // even if a later one has the kind listed first.
    const auto firstWith = [&](std::initializer_list<InputKind> kinds) -> std::optional<InputTarget> {
        for (const InputTarget& candidate : contact.candidates) {
            for (const InputKind kind : kinds) {
                if (candidate.handles(kind)) {
                    return candidate;
                }
            }
        }
        return std::nullopt;
    };
    contact.owner = contact.candidates.front();
    contact.activateTarget = firstWith({InputKind::Activate, InputKind::DoubleActivate});
    contact.longPressTarget = firstWith({InputKind::LongPress});
    // A touch landing on a target that already has an ended touch from the same device joins it as
    // ended, so the extra finger does not start a fresh press there.
    if (sample.isTouch()) {
        for (const auto& [otherKey, other] : contacts) {
            if (!other.ended || !other.sample.isTouch() || other.sample.device != sample.device) {
                continue;
            }
            for (const InputTarget& candidate : contact.candidates) {
                if (candidate.elementId == other.owner.elementId && candidate.ownerKey == other.owner.ownerKey) {
                    contact.ended = true;
                    contact.owner = candidate;
                    break;
                }
            }
        }
    }
    const bool owned = contact.owner.elementId != 0;
    const bool inert = contact.ended;
    // The event is sent from a copy, since the start handler may cause the stored contact to be
    // removed.
    const Contact pressed = contacts.insert_or_assign(key, std::move(contact)).first->second;
    if (!inert) {
        emit(ui, pressed, InputKind::Press, "start");
    }
    tryTransform(ui);
    return owned;
}

void UiInput::move(UserInterface& ui, const std::string& key) {
    auto found = contacts.find(key);
    if (found == contacts.end() || found->second.ended) {
        return;
    }
    Contact& contact = found->second;
    const bool touch = contact.sample.isTouch();
    // Once the tolerance is exceeded the flag stays off for the rest of the contact. A long press
    // is also lost when the pointer leaves its target, even within the tolerance.
    if (contact.activateTarget && contact.maxTravel > contact.activateTarget->options.tolerance(touch)) {
        contact.activatable = false;
    }
    if (contact.longPressTarget && (contact.maxTravel > contact.longPressTarget->options.tolerance(touch) ||
                                    !inside(ui, contact, contact.longPressTarget->elementId))) {
        contact.longPressArmed = false;
    }
    bool dragStarted = false;
    if (!contact.dragging && !contact.longPressed) {
        dragStarted = searchDrag(ui, key);
    }
    // searchDrag() runs handlers, which may have removed the contact.
    found = contacts.find(key);
    if (found == contacts.end()) {
        return;
    }
    emit(ui, Contact(found->second), InputKind::Press, "change");
    found = contacts.find(key);
    // A touch scroll that starts in this very move has already scrolled by its full displacement
    // in the start event. A change on top would scroll by the latest delta again. Other drags get
    // start and change in the same move.
    if (found != contacts.end() && found->second.dragging && !(dragStarted && found->second.owner.touchScroll)) {
        emit(ui, Contact(found->second), InputKind::Drag, "change");
    }
}

// Looks for the first candidate, in path order, that accepts the motion since the press, and makes
// it the owner. Returns true if the drag started and the contact is still there.
bool UiInput::searchDrag(UserInterface& ui, const std::string& key) {
    const Contact& contact = contacts.at(key);
    const float dx = contact.sample.position.x - contact.startPosition.x;
    const float dy = contact.sample.position.y - contact.startPosition.y;
    const bool touch = contact.sample.isTouch();
    // takeover() may change or remove the contact, so the candidates are copied and the distances
    // read beforehand.
    const std::vector<InputTarget> candidates = contact.candidates;
    for (const InputTarget& candidate : candidates) {
        float measured = std::hypot(dx, dy);
        // An axis-bound candidate needs its axis to be the stronger one and measures that axis
        // alone. For a motion of (6,8), an 'x' candidate is skipped, a 'y' candidate measures 8
        // and a free one 10; with a tolerance of 9 only the free one starts.
        if (candidate.options.dragAxis == 'x') {
            if (std::abs(dx) < std::abs(dy)) {
                continue;
            }
            measured = std::abs(dx);
        } else if (candidate.options.dragAxis == 'y') {
            if (std::abs(dy) < std::abs(dx)) {
                continue;
            }
            measured = std::abs(dy);
        }
        if (candidate.touchScroll) {
            const UiElement* element = ui.findElement(candidate.elementId);
            // Content follows the finger, so a positive motion needs some offset to give back and
            // a negative one needs room up to the limit. A list at offset 0 that is pulled down by
            // 20 is passed over, and a later candidate may take the drag.
            const auto canScroll = [](float d, float offset, float limit) {
                return (d < 0.0f && limit > offset) || (d > 0.0f && offset > 0.0f);
            };
            if (!element || !(canScroll(dx, element->scrollOffset.x, element->scrollLimit.x) ||
                              canScroll(dy, element->scrollOffset.y, element->scrollLimit.y))) {
                continue;
            }
        } else if (!candidate.handles(InputKind::Drag)) {
            continue;
        }
        if (measured < candidate.options.tolerance(touch)) {
            continue;
        }
        takeover(ui, key, candidate);
        const auto found = contacts.find(key);
        if (found == contacts.end()) {
            return false;
        }
        // This has to come after takeover(), which resets the flag when the owner changes.
        found->second.dragging = true;
        emit(ui, Contact(found->second), InputKind::Drag, "start");
        return true;
    }
    return false;
}

void UiInput::release(UserInterface& ui, const std::string& key) {
    // The press and drag handlers get their end before a target is activated. finish() leaves the
    // contact in the map, so it is removed here, before activation handlers run.
    finish(ui, key, "end", "");
    const auto found = contacts.find(key);
    if (found == contacts.end()) {
        return;
    }
    const Contact contact = std::move(found->second);
    contacts.erase(found);
    // Travel is tested again because the flag is updated in move(), while the release sample may
    // itself bring a jump beyond the tolerance.
    if (contact.ended || !contact.activateTarget || !contact.activatable || contact.dragging || contact.longPressed ||
        contact.maxTravel > contact.activateTarget->options.tolerance(contact.sample.isTouch()) ||
        !inside(ui, contact, contact.activateTarget->elementId)) {
        return;
    }
    activate(ui, contact);
}

void UiInput::activate(UserInterface& ui, const Contact& contact) {
    const InputTarget& target = *contact.activateTarget;
    Contact activated = contact;
    // The owner of the press can be a different candidate from the one that activates, so it is
    // swapped for the event. Window contacts keep their owner and co-targets, so these can all
    // receive the activation.
    if (contact.owner.elementId != 0) {
        activated.owner = target;
    }
    emit(ui, activated, InputKind::Activate, "");
    const InputSample& sample = contact.sample;
    // A double activation has to repeat the same target, owner, device, source and button. A left
    // click followed by a right click is no pair.
    const std::string key = std::to_string(target.elementId) + ":" +
                            std::to_string(reinterpret_cast<uintptr_t>(target.ownerKey)) + ":" + sample.device + ":" +
                            sample.source + ":" + std::to_string(sample.button);
    const auto previous = lastActivations.find(key);
    if (previous != lastActivations.end() && sample.timestamp - previous->second.time <= target.options.doubleActivateMs &&
        distance(previous->second.position, sample.position) <= target.options.tolerance(sample.isTouch())) {
        // Forgetting the pair makes a third activation start afresh. With a limit of 300 ms,
        // activations at 0, 200 and 400 give a double at 200 but not at 400.
        lastActivations.erase(previous);
        emit(ui, activated, InputKind::DoubleActivate, "");
        return;
    }
    lastActivations[key] = LastActivation{sample.timestamp, sample.timestamp + target.options.doubleActivateMs,
                                          sample.position,  target.elementId,
                                          target.ownerKey,  sample.device,
                                          sample.source};
}

bool UiInput::cancelDevice(UserInterface& ui, const InputSample& sample) {
    if (sample.device == "*" && sample.source == "*") {
        cancel(ui, sample.cancelReason, -1, nullptr);
        return false;
    }
    // A "*" device with a named source covers all devices of that source; both as "*" have been
    // handled above as a cancel of everything.
    const bool anyDevice = sample.device == "*";
    // The trailing colon keeps a device "d1" from matching the pointers of "d10".
    const std::string prefix = sample.source + ":" + sample.device + ":";
    std::vector<int32_t> sessions;
    for (const auto& [id, session] : scrollSessions) {
        const auto& pointers = session.event.pointerIds;
        if (session.event.source == sample.source &&
            (anyDevice || (!pointers.empty() && pointers.front().starts_with(prefix)))) {
            sessions.push_back(id);
        }
    }
    for (const int32_t id : sessions) {
        scrollNotify(ui, id, "cancel", Point(), sample.cancelReason);
    }
    const auto sameDevice = [&](const std::string& source, const std::string& device) {
        return source == sample.source && (anyDevice || device == sample.device);
    };
    std::erase_if(lastActivations,
                  [&](const auto& entry) { return sameDevice(entry.second.source, entry.second.device); });
    std::vector<InputSample> cancels;
    for (const auto& [key, contact] : contacts) {
        if (sameDevice(contact.sample.source, contact.sample.device)) {
            // Copying the contact's sample keeps its pointer and button, so the cancel finds this
            // contact again. With no position of its own it ends where the contact last was.
            InputSample cancelled = contact.sample;
            cancelled.kind = InputSample::Cancel;
            cancelled.cancelReason = sample.cancelReason;
            cancelled.hasPosition = false;
            cancelled.timestamp = sample.timestamp;
            cancels.push_back(std::move(cancelled));
        }
    }
    // dispatch() erases contacts, so the samples are collected first and sent after the loop over
    // the map.
    for (const InputSample& cancelled : cancels) {
        dispatch(ui, cancelled);
    }
    if (sample.source == "mouse") {
        leaveAll(ui, InputSample(), sample.device);
    }
    return false;
}

bool UiInput::axisStop(UserInterface& ui, const InputSample& sample) {
    const std::vector<std::string> pointer{sample.pointerName()};
    std::vector<int32_t> released;
    for (auto& [id, session] : scrollSessions) {
        if (!session.held && session.event.source == sample.source && session.event.pointerIds == pointer) {
            // The session is released when the last moved axis has stopped. With movedAxes 3,
            // stopping axis bit 1 leaves 2, and stopping bit 2 then leaves 0.
            session.movedAxes &= ~sample.axes;
            if (session.movedAxes == 0) {
                released.push_back(id);
            }
        }
    }
    for (const int32_t id : released) {
        scrollRelease(ui, id, sample.timestamp, false);
    }
    return !released.empty();
}

// Offers the scroll to the elements on the path from the front, then to window targets. Returns
// true if an element took or blocked it, and false for window targets even when their handlers
// ran.
bool UiInput::wheel(UserInterface& ui, const InputSample& sample) {
    if (sample.delta == Point()) {
        return false;
    }
    Contact temporary;
    temporary.sample = sample;
    temporary.interactionId = nextInteractionId();
    temporary.key = contactKey(sample);
    temporary.startPosition = sample.position;
    temporary.lastPosition = sample.position;
    temporary.pressTime = sample.timestamp;
    std::vector<int32_t> ids = path(ui, sample.position);
    temporary.targetId = ids.empty() ? -1 : ids.front();
    const std::vector<std::string> pointer{sample.pointerName()};
    for (const auto& [id, session] : scrollSessions) {
        if (session.held || session.event.pointerIds != pointer) {
            continue;
        }
        // A coasting session of this pointer is stopped and the target chosen afresh. One that is
        // still being scrolled keeps the events, even if the pointer is now over another element.
        if (session.coasting) {
            scrollNotify(ui, id, "cancel", Point(), "interrupted");
        } else {
            temporary.targetId = session.event.targetId;
            ids = {id};
        }
        break;
    }
    // The event is built anew for each receiver, because it depends on the current
    // temporary.owner.
    const auto scrollEvent = [&] {
        InputEvent e = event(ui, temporary, InputKind::Scroll, "");
        e.scroll = sample.delta;
        e.unit = sample.deltaUnit;
        e.scrollSource = sample.axisSource;
        return e;
    };
    bool blocked = false;
    for (const int32_t id : ids) {
        const UiElement* element = ui.findElement(id);
        if (!element) {
            continue;
        }
        temporary.owner = elementTarget(ui, id, false);
        const bool blocks = temporary.owner.options.blockInput;
        if (element->scrollEnabled) {
            // Steps are scaled by the element's own step size, other deltas by the interface
            // scale: 2 steps of 40 scroll by 80, while a delta of 30 at scale 2 scrolls by 15.
            const Point amount = sample.deltaUnit == "step" ? sample.delta * element->wheelStep
                                                            : sample.delta / ui.uiScale;
            // An element that did not take the scroll lets it pass to the next one on the path.
            if (scrollBy(ui, id, scrollEvent(), amount, false, -1.0)) {
                return true;
            }
        } else if (const InputHandler handler = temporary.owner.handlers[kindIndex(InputKind::Scroll)]) {
            handler(scrollEvent());
            return true;
        }
        // Blocking does not stop the walk over the elements; it keeps the scroll from the window
        // targets.
        blocked = blocked || blocks;
    }
    if (blocked) {
        return true;
    }
    for (const InputTarget& target : eligibleWindowTargets(InputKind::Scroll, nullptr)) {
        temporary.owner = target;
        const InputHandler handler = target.handlers[kindIndex(InputKind::Scroll)];
        handler(scrollEvent());
    }
    return false;
}

} // namespace Vorel
