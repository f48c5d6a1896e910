/*
 * Turns each position of an incoming drag into a Step by comparing what the target takes now with
 * what was stored at the last update. enter starts from blank state, the two setters change what
 * the next update works with, and leave, refusesDrop and drop read the stored state without
 * changing it. An empty acceptedType_ means that nothing is accepted.
 */
#include "platform/wayland/DropNegotiation.h"

#include <algorithm>

void DropNegotiation::enter(uint32_t serial, bool speaksActions,
                            std::optional<uint32_t> sourceActions,
                            std::optional<uint32_t> offerAction) {
    *this = DropNegotiation{};
    serial_ = serial;
    speaksActions_ = speaksActions;
    // A source that announced no actions counts as offering copy, so its drag can still be
    // accepted.
    sourceActions_ = sourceActions.value_or(TeskDrag::copy);
    offerAction_ = offerAction.value_or(0);
}

std::string DropNegotiation::firstOffered(const TeskDrag::Target& target,
                                          const std::vector<std::string>* offerTypes) {
    if (offerTypes == nullptr) {
        return {};
    }
    // The target's order decides, not the offer's: a target listing A then B gets A even when the
    // offer names B first.
    for (const auto& type : target.mimeTypes) {
        if (std::find(offerTypes->begin(), offerTypes->end(), type) != offerTypes->end()) {
            return type;
        }
    }
    return {};
}

DropNegotiation::Step DropNegotiation::update(float x, float y, const TeskDrag::Target& target,
                                              const std::vector<std::string>* offerTypes) {
    Step step;
    x_ = x;
    y_ = y;
    const uint32_t usable = target.actions & sourceActions_;
    uint32_t accepted = usable & (TeskDrag::copy | TeskDrag::move);
    const std::string type = accepted == 0 ? std::string() : firstOffered(target, offerTypes);
    if (type.empty()) {
        accepted = 0;
    }
    // Compared before the stored state is overwritten below; afterwards every update would look
    // unchanged.
    const bool unchanged = sameTarget(type, target.elementId);
    if (!acceptedType_.empty() && !unchanged) {
        // Still built from the old target_ and type, so moving from element 3 to element 5 gives a
        // leave for 3 and then an enter for 5.
        step.leave = event("leave", x, y);
        step.leave->mimeTypes.clear();
        step.leave->action = 0;
    }
    // Nothing accepted before or now: the compositor already knows.
    const bool answers = (type.empty() && acceptedType_.empty())
                             ? acceptedActions_ != 0
                             : !(unchanged && accepted == acceptedActions_);
    if (answers) {
        // The preferred action must be one of those accepted: with none
        // accepted, none is preferred.
        uint32_t preferred = (usable & TeskDrag::copy) != 0 ? TeskDrag::copy : TeskDrag::move;
        if (accepted == 0) {
            preferred = 0;
        }
        step.answer = Answer{serial_, type, speaksActions_, accepted, preferred};
    }
    // Stored before the event is made, because event() reads the type, target and offered types
    // from these fields.
    acceptedType_ = type;
    acceptedActions_ = accepted;
    target_ = target;
    offerTypes_ = offerTypes == nullptr ? std::vector<std::string>{} : *offerTypes;
    if (!type.empty()) {
        step.event = event(unchanged ? "over" : "enter", x, y);
    }
    return step;
}

std::optional<TeskDrag::Event> DropNegotiation::leave() const {
    if (acceptedType_.empty()) {
        return std::nullopt;
    }
    TeskDrag::Event left = event("leave", x_, y_);
    left.mimeTypes.clear();
    left.action = 0;
    return left;
}

bool DropNegotiation::refusesDrop() const {
    // Offers that don't speak actions never get an action chosen, so for them the accepted type
    // alone decides.
    return acceptedType_.empty() || (speaksActions_ && offerAction_ == 0);
}

TeskDrag::Event DropNegotiation::drop(std::vector<uint8_t> data) const {
    TeskDrag::Event dropped = event("drop", x_, y_);
    dropped.mimeTypes.clear();
    dropped.data = std::move(data);
    // Without a chosen action, as on older offers, the drop counts as a copy.
    dropped.action = offerAction_ != 0 ? offerAction_ : TeskDrag::copy;
    return dropped;
}

TeskDrag::Event DropNegotiation::event(const char* phase, float x, float y) const {
    TeskDrag::Event made;
    made.phase = phase;
    made.elementId = target_.elementId;
    made.x = x;
    made.y = y;
    made.localX = target_.localX;
    made.localY = target_.localY;
    made.mimeType = acceptedType_;
    made.mimeTypes = offerTypes_;
    made.action = eventAction();
    return made;
}
