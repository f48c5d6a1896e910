/*
 * Turns two touch contacts into one pinch-and-rotate gesture. tryTransform picks the pair, cancels
 * their single-pointer gestures, stores the gesture in transform and sends "start". emitTransform
 * then derives centre, scale and rotation from the contacts' current samples and updates the
 * stored centre and angle, so the next event measures its delta and rotation step from there. It
 * sends nothing when the gesture or either contact is gone.
 */
#include "ui/UiInput.h"
#include "ui/UserInterface.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Vorel {

namespace {

// Ids are compared as numbers because as text "10" would sort before "9". Text without a leading
// number gives 0.
uint64_t interactionNumber(const std::string& id) {
    uint64_t value = 0;
    std::from_chars(id.data(), id.data() + id.size(), value);
    return value;
}

bool qualifies(const UiInput::Contact& contact) {
    return contact.sample.isTouch() && !contact.ended && !contact.longPressed;
}

float angleBetween(Point a, Point b) {
    return std::atan2(b.y - a.y, b.x - a.x);
}

Point midpoint(Point a, Point b) {
    return (a + b) * 0.5f;
}

// The first of A's candidates with a Transform handler that B also has.
const InputTarget* commonTarget(const UiInput::Contact& a, const UiInput::Contact& b) {
    // Candidates run innermost first, so the innermost shared target wins. The owner key is
    // compared too, since window-level targets share element id 0.
    for (const InputTarget& candidate : a.candidates) {
        if (!candidate.handles(InputKind::Transform)) {
            continue;
        }
        const bool shared = std::any_of(b.candidates.begin(), b.candidates.end(), [&](const InputTarget& other) {
            return other.elementId == candidate.elementId && other.ownerKey == candidate.ownerKey;
        });
        if (shared) {
            return &candidate;
        }
    }
    return nullptr;
}

} // namespace

void UiInput::tryTransform(UserInterface& ui) {
    if (transform) {
        return;
    }
    std::vector<const Contact*> ordered;
    for (const auto& [key, contact] : contacts) {
        if (qualifies(contact)) {
            ordered.push_back(&contact);
        }
    }
    // The map is ordered by key; sorting by interaction number makes the pair search prefer the
    // interactions that began first.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Contact* a, const Contact* b) {
        return interactionNumber(a->interactionId) < interactionNumber(b->interactionId);
    });
    for (size_t i = 0; i < ordered.size(); ++i) {
        for (size_t j = i + 1; j < ordered.size(); ++j) {
            const Contact& a = *ordered[i];
            const Contact& b = *ordered[j];
            const InputTarget* common = a.sample.device == b.sample.device ? commonTarget(a, b) : nullptr;
            if (!common) {
                continue;
            }
            // Copied before finish, which may run handlers that change or remove the contacts a
            // and b refer to.
            const InputTarget target = *common;
            const InputTarget formerOwner = a.owner;
            const std::vector<InputTarget> formerCoTargets = a.coTargets;
            const std::string firstKey = a.key;
            const std::string secondKey = b.key;
            finish(ui, firstKey, "cancel", "superseded");
            finish(ui, secondKey, "cancel", "superseded");
            const auto first = contacts.find(firstKey);
            const auto second = contacts.find(secondKey);
            if (first == contacts.end() || second == contacts.end()) {
                return;
            }
            for (Contact* contact : {&first->second, &second->second}) {
                // Ended contacts no longer qualify for another transform and no longer count for
                // long presses in deadline.
                contact->ended = true;
                contact->owner = target;
            }
            const Point pa = first->second.sample.position;
            const Point pb = second->second.sample.position;
            Transform gesture;
            gesture.firstKey = firstKey;
            gesture.secondKey = secondKey;
            gesture.interactionId = nextInteractionId();
            // At window level the first contact's former owner leads and its co-targets follow; an
            // element receives the gesture alone.
            gesture.target = target.elementId == 0 ? formerOwner : target;
            if (target.elementId == 0) {
                gesture.targets = formerCoTargets;
            }
            gesture.startCentre = gesture.centre = midpoint(pa, pb);
            // The lower bound keeps the later division for the scale away from zero when both
            // pointers coincide.
            gesture.startDistance = std::max(0.001f, (pb - pa).length());
            gesture.lastAngle = angleBetween(pa, pb);
            // Must be stored before the call, because emitTransform reads the gesture from the
            // member.
            transform = std::move(gesture);
            emitTransform(ui, "start", "");
            return;
        }
    }
}

void UiInput::emitTransform(UserInterface& ui, const std::string& phase, const std::string& reason) {
    if (!transform) {
        return;
    }
    const auto first = contacts.find(transform->firstKey);
    const auto second = contacts.find(transform->secondKey);
    if (first == contacts.end() || second == contacts.end()) {
        return;
    }
    const InputSample& a = first->second.sample;
    const InputSample& b = second->second.sample;
    // A made-up contact at the midpoint lets event fill in the common fields. Its lastPosition is
    // the previous centre, so the delta is the centre's movement since the last event.
    Contact scratch = first->second;
    scratch.owner = transform->target;
    scratch.interactionId = transform->interactionId;
    scratch.sample.position = midpoint(a.position, b.position);
    scratch.sample.timestamp = std::max(a.timestamp, b.timestamp);
    scratch.startPosition = transform->startCentre;
    scratch.lastPosition = transform->centre;
    InputEvent e = event(ui, scratch, InputKind::Transform, phase);
    e.pointerIds = {a.pointerName(), b.pointerName()};
    e.translation = e.position - transform->startCentre;
    // Relative to the start, not the last event: 150 apart after starting at 100 gives 1.5.
    e.scale = (b.position - a.position).length() / transform->startDistance;
    constexpr float pi = 3.1415927f;
    constexpr float turn = 6.2831855f;
    const float angle = angleBetween(a.position, b.position);
    float step = angle - transform->lastAngle;
    // Takes the short way across the seam at pi: from 3.0 to -3.0 the raw step is -6.0, which
    // becomes about 0.283. Summing such steps lets the rotation pass a full turn without jumping.
    while (step > pi) {
        step -= turn;
    }
    while (step < -pi) {
        step += turn;
    }
    transform->rotation += step;
    transform->lastAngle = angle;
    e.rotation = transform->rotation;
    e.reason = reason;
    transform->centre = e.position;
    // Handlers are gathered as copies first, since one of them may drop the transform that the
    // receivers point into.
    std::vector<InputHandler> handlers;
    std::vector<const InputTarget*> receivers{&transform->target};
    for (const InputTarget& target : transform->targets) {
        receivers.push_back(&target);
    }
    for (const InputTarget* target : receivers) {
        if (target->handles(InputKind::Transform)) {
            handlers.push_back(target->handlers[kindIndex(InputKind::Transform)]);
        }
    }
    for (const InputHandler& handler : handlers) {
        handler(e);
    }
}

} // namespace Vorel
