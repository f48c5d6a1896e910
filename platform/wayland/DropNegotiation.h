#pragma once

#include "platform/wayland/TeskDrag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The incoming drag as this process answers it: which element of the window
// under the drag takes it, with which type and actions, and what the
// compositor and the window must be told as it moves. It sends nothing
// itself; each step says what to send.
class DropNegotiation {
public:
    // The compositor's accept and, on offers that speak actions, set_actions.
    struct Answer {
        uint32_t serial = 0;
        // Empty: nothing accepted.
        std::string mimeType;
        bool sendActions = false;
        uint32_t actions = 0;
        uint32_t preferred = 0;
    };
    struct Step {
        std::optional<TeskDrag::Event> leave;
        std::optional<Answer> answer;
        // "enter" or "over".
        std::optional<TeskDrag::Event> event;
    };

    // A drag entered: offers of version 3 or more speak actions.
    void enter(uint32_t serial, bool speaksActions, std::optional<uint32_t> sourceActions,
               std::optional<uint32_t> offerAction);
    void setSourceActions(uint32_t actions) { sourceActions_ = actions; }
    void setOfferAction(uint32_t action) { offerAction_ = action; }
    // The drag is at (x, y) over target; offerTypes is null when the offer
    // announced no type list.
    Step update(float x, float y, const TeskDrag::Target& target,
                const std::vector<std::string>* offerTypes);
    // The "leave" owed to the window when the drag ends now; none when
    // nothing was accepted.
    std::optional<TeskDrag::Event> leave() const;
    // Whether a drop now must be refused.
    bool refusesDrop() const;
    // The "drop" event with the data, from the state at the drop.
    TeskDrag::Event drop(std::vector<uint8_t> data) const;
    // Whether the compositor is told the drop finished.
    bool finishesDrop() const { return speaksActions_ && offerAction_ != 0; }
    const std::string& acceptedType() const { return acceptedType_; }
    uint32_t acceptedActions() const { return acceptedActions_; }

private:
    TeskDrag::Event event(const char* phase, float x, float y) const;
    uint32_t eventAction() const { return speaksActions_ ? offerAction_ : TeskDrag::copy; }
    bool sameTarget(const std::string& type, int32_t elementId) const {
        return type == acceptedType_ && elementId == target_.elementId;
    }
    static std::string firstOffered(const TeskDrag::Target& target,
                                    const std::vector<std::string>* offerTypes);

    uint32_t serial_ = 0;
    bool speaksActions_ = false;
    uint32_t sourceActions_ = TeskDrag::copy;
    uint32_t offerAction_ = 0;
    uint32_t acceptedActions_ = 0;
    float x_ = 0;
    float y_ = 0;
    TeskDrag::Target target_;
    std::string acceptedType_;
    std::vector<std::string> offerTypes_;
};
