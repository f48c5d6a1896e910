/*
 * Scrolls elements by wheel, finger or drag through sessions keyed by element id. scrollBy opens a
 * session and applies steps, scrollRelease ends it or lets it coast, and advanceScroll, run from
 * the timer, releases idle sessions and moves coasting ones through coast. Events leave through
 * scrollNotify, which also erases the session on "end" or "cancel". Handlers run synchronously and
 * may change sessions or elements, so state is looked up again after a notification. Times are in
 * milliseconds, velocities in units per second.
 */
#include "ui/UiInput.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <cmath>

namespace Vorel {

namespace {

// The offset moved by the amount and kept within 0 and the limit per axis.
Point clampedOffset(const UiElement& element, Point amount) {
    // Offset 90, change 30 and limit 100 give 100, so scrollBy sees 10 applied although 30 was
    // requested.
    const auto axis = [](float offset, float change, float limit) {
        return std::min(std::max(offset + change, 0.0f), limit);
    };
    return Point(axis(element.scrollOffset.x, amount.x, element.scrollLimit.x),
                 axis(element.scrollOffset.y, amount.y, element.scrollLimit.y));
}

void relayoutIfDirty(UserInterface& ui) {
    if (ui.anyLayoutDirty()) {
        ui.performLayout();
    }
}

bool finalPhase(const std::string& phase) {
    return phase == "end" || phase == "cancel";
}

// Velocity of one axis from the change applied since the axis last moved.
void estimateVelocity(float& velocity, double& lastChange, float requested, float applied, bool drag, double now,
                      double stopDelay) {
    // A wheel step along one axis leaves the other axis's velocity and time alone. A drag goes on,
    // because a finger resting on an axis is a measurement too.
    if (requested == 0.0f && !drag) {
        return;
    }
    const double dt = now - lastChange;
    // The applied change counts, so pushing against a limit gives 0. The 4 ms floor tames samples
    // that arrive close together: 8 units after 1 ms give 2000 per second, not 8000. A non-zero
    // change at an unchanged timestamp keeps the earlier velocity.
    if (dt > 0.0 && dt <= stopDelay) {
        velocity = static_cast<float>(applied / std::max(dt / 1000.0, 0.004));
    } else if (dt > stopDelay || applied == 0.0f) {
        velocity = 0.0f;
    }
    lastChange = now;
}

} // namespace

bool UiInput::scrollBy(UserInterface& ui, int32_t elementId, const InputEvent& templ, Point amount, bool drag,
                       double startTime) {
    const UiElement* element = ui.findElement(elementId);
    if (!element || !element->scrollEnabled) {
        return false;
    }
    Point target = clampedOffset(*element, amount);
    Point applied = target - element->scrollOffset;
    const double now = templ.timestamp;
    if (!scrollSessions.count(elementId)) {
        // Nothing can move, so no session starts and no event is sent, yet the element still takes
        // the input.
        if (applied == Point() && !drag) {
            return true;
        }
        ScrollSession session;
        session.event = templ;
        session.event.interactionId = nextInteractionId();
        session.handler = element->handlers[kindIndex(InputKind::Scroll)];
        // An earlier startTime lets the first step yield a velocity: 10 units at 1020 after a
        // start at 1000 give 500 per second. With a negative one the first step has no elapsed
        // time to measure.
        session.lastChangeX = session.lastChangeY = startTime >= 0.0 ? startTime : now;
        session.lastStepTime = now;
        session.stopDeadline = now + element->stopDelay;
        session.held = drag;
        session.kinetic = drag || templ.scrollSource == "finger";
        // Stored before the notification because scrollNotify finds the session by id. If it is
        // gone afterwards, the step is dropped.
        scrollSessions[elementId] = std::move(session);
        scrollNotify(ui, elementId, "start", Point(), "");
        if (!scrollSessions.count(elementId)) {
            return true;
        }
    }
    // The session stays behind here; advanceScroll later cancels it as "owner-unavailable".
    if (!ui.findElement(elementId) || !ui.findElement(elementId)->scrollEnabled) {
        return true;
    }
    // The start handler may have changed the layout and with it the limits, so the step is clamped
    // afresh.
    if (ui.anyLayoutDirty()) {
        ui.performLayout();
        target = clampedOffset(*ui.findElement(elementId), amount);
        applied = target - ui.findElement(elementId)->scrollOffset;
    }
    UiElement& scrolled = *ui.findElement(elementId);
    ScrollSession& session = scrollSessions.at(elementId);
    // The event follows the newest input, but the id from the start is kept so that all phases of
    // one session share it.
    const std::string interactionId = session.event.interactionId;
    session.event = templ;
    session.event.interactionId = interactionId;
    estimateVelocity(session.velocity.x, session.lastChangeX, amount.x, applied.x, drag, now, scrolled.stopDelay);
    estimateVelocity(session.velocity.y, session.lastChangeY, amount.y, applied.y, drag, now, scrolled.stopDelay);
    session.velocity.validate();
    if (amount.x != 0.0f && scrolled.scrollAxis != 'y') {
        session.movedAxes |= 1u;
    }
    if (amount.y != 0.0f && scrolled.scrollAxis != 'x') {
        session.movedAxes |= 2u;
    }
    // New input stops a running coast and pushes the idle deadline back.
    session.lastStepTime = now;
    session.stopDeadline = now + scrolled.stopDelay;
    session.held = drag;
    session.coasting = false;
    session.kinetic = drag || templ.scrollSource == "finger";
    ui.markLayoutDirty(scrolled);
    scrolled.scrollOffset = target;
    // Laid out before the "change" event, so its handler meets elements at their new places.
    relayoutIfDirty(ui);
    if (applied != Point()) {
        ui.scrollNeedsFrame = true;
        scrollNotify(ui, elementId, "change", applied, "");
    }
    return true;
}

void UiInput::scrollRelease(UserInterface& ui, int32_t elementId, double time, bool cancelled) {
    const auto found = scrollSessions.find(elementId);
    if (found == scrollSessions.end()) {
        return;
    }
    ScrollSession& session = found->second;
    session.held = false;
    session.event.timestamp = time;
    const UiElement* element = ui.findElement(elementId);
    if (!element || cancelled) {
        scrollNotify(ui, elementId, "cancel", Point(), "input-canceled");
        return;
    }
    // Judged per axis: with a stopDelay of 100, an axis last changed at 1000 and released at 1150
    // has come to rest, while the other may still coast.
    if (time - session.lastChangeX > element->stopDelay) {
        session.velocity.x = 0.0f;
    }
    if (time - session.lastChangeY > element->stopDelay) {
        session.velocity.y = 0.0f;
    }
    // No event is sent here; the session lives on and coast sends the "end".
    if (session.kinetic && session.velocity.length() >= element->minVelocity) {
        session.coasting = true;
        session.lastStepTime = time;
        return;
    }
    scrollNotify(ui, elementId, "end", Point(), "");
}

void UiInput::advanceScroll(UserInterface& ui, double now) {
    if (scrollSessions.empty()) {
        return;
    }
    relayoutIfDirty(ui);
    // The ids are copied because notifications below can erase sessions or start new ones.
    std::vector<int32_t> ids;
    for (const auto& [id, session] : scrollSessions) {
        ids.push_back(id);
    }
    for (const int32_t id : ids) {
        const auto found = scrollSessions.find(id);
        if (found == scrollSessions.end()) {
            continue;
        }
        const UiElement* element = ui.findElement(id);
        if (!element || !element->enabled || !element->scrollEnabled) {
            scrollNotify(ui, id, "cancel", Point(), "owner-unavailable");
            continue;
        }
        if (found->second.held) {
            continue;
        }
        if (!found->second.coasting) {
            if (found->second.stopDeadline > now) {
                continue;
            }
            // Released at the deadline, not at now, so that a coast covers the time since:
            // deadline 1100 and now 1116 give a first step of 16 ms.
            scrollRelease(ui, id, found->second.stopDeadline, false);
            const auto released = scrollSessions.find(id);
            if (released == scrollSessions.end() || !released->second.coasting) {
                continue;
            }
        }
        coast(ui, id, now);
    }
}

// Needs an existing session and element, which advanceScroll has checked.
void UiInput::coast(UserInterface& ui, int32_t elementId, double now) {
    ScrollSession& session = scrollSessions.at(elementId);
    UiElement& element = *ui.findElement(elementId);
    const float dt = static_cast<float>(std::max(0.0, (now - session.lastStepTime) / 1000.0));
    const float keep = std::exp(-element.friction * dt);
    const auto axis = [&](float offset, float& velocity, float limit) {
        // Exact integral of the decaying velocity, so the distance hardly depends on the step
        // length. Velocity 1000, friction 2 and 16 ms give keep 0.9685 and a move of about 15.75.
        const float moved = std::min(std::max(offset + velocity * (1.0f - keep) / element.friction, 0.0f), limit);
        velocity *= keep;
        if (moved == 0.0f || moved == limit) {
            velocity = 0.0f;
        }
        return moved;
    };
    const Point old = element.scrollOffset;
    const Point moved(axis(old.x, session.velocity.x, element.scrollLimit.x),
                      axis(old.y, session.velocity.y, element.scrollLimit.y));
    session.velocity.validate();
    element.scrollOffset = moved;
    const Point applied = moved - old;
    session.event.timestamp = now;
    session.lastStepTime = now;
    // Copied now, because the "change" handler may erase the session or remove the element.
    const float speed = session.velocity.length();
    const float minVelocity = element.minVelocity;
    ui.markLayoutDirty(element);
    relayoutIfDirty(ui);
    if (applied != Point()) {
        ui.scrollNeedsFrame = true;
        scrollNotify(ui, elementId, "change", applied, "");
    }
    if (minVelocity > speed) {
        scrollNotify(ui, elementId, "end", Point(), "");
    }
}

void UiInput::scrollNotify(UserInterface& ui, int32_t elementId, const std::string& phase, Point amount,
                           const std::string& reason) {
    const auto found = scrollSessions.find(elementId);
    if (found == scrollSessions.end()) {
        return;
    }
    const ScrollSession& session = found->second;
    InputEvent e = session.event;
    e.kind = static_cast<uint32_t>(InputKind::Scroll);
    e.phase = phase;
    e.nativeScroll = true;
    e.coasting = session.coasting && !finalPhase(phase);
    e.velocity = finalPhase(phase) ? Point() : session.velocity;
    // Back from canvas units to surface pixels: 10 applied at uiScale 2 are reported as 20.
    e.scroll = Point(amount.x * ui.uiScale, amount.y * ui.uiScale);
    e.unit = "pixel";
    e.scrollSource = session.event.source == "touch" ? "finger" : session.event.scrollSource;
    e.ownerId = elementId;
    e.reason = reason;
    if (const UiElement* element = ui.findElement(elementId)) {
        e.scrollOffset = element->scrollOffset;
        e.scrollLimit = element->scrollLimit;
        e.local = session.event.canvas - element->origin();
    }
    // The handler is copied and a finished session erased before the call, so the handler can
    // start a new scroll on the same element.
    const InputHandler handler = session.handler;
    if (finalPhase(phase)) {
        scrollSessions.erase(found);
    }
    if (handler) {
        handler(e);
    }
    if (amount == Point()) {
        return;
    }
    // Content has moved under resting pointers, so those over this element are hovered again. The
    // copy keeps the loop valid if hover changes the samples.
    const std::map<std::string, InputSample> samples = hoverSamples;
    for (const auto& [key, sample] : samples) {
        const auto hovered = hoverPaths.find(key);
        if (hovered != hoverPaths.end() &&
            std::find(hovered->second.begin(), hovered->second.end(), elementId) != hovered->second.end()) {
            InputSample refreshed = sample;
            refreshed.timestamp = e.timestamp;
            hover(ui, refreshed);
        }
    }
}

} // namespace Vorel
