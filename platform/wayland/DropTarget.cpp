/*
 * Follows one incoming drag and, beside it, at most one drop whose data is still being read.
 * enter, motion and offerChanged lead to update, which asks the window what lies under the drag,
 * lets the negotiation decide and passes the outcome on to window and compositor. drop moves the
 * offer, window id and negotiation into the dropped fields and starts the reader; a later
 * finishTransfer delivers the bytes. Because the two sets of fields are separate, a new drag can
 * arrive during the read.
 */
#include "platform/wayland/DropTarget.h"

#include "platform/wayland/DataDevice.h"
#include "platform/wayland/Pipe.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

namespace {

bool speaksActions(wl_data_offer* offer) {
    return wl_data_offer_get_version(offer) >= WL_DATA_OFFER_SET_ACTIONS_SINCE_VERSION;
}

std::optional<uint32_t> recorded(const uint32_t* value) {
    return value == nullptr ? std::nullopt : std::optional<uint32_t>(*value);
}

} // namespace

WaylandClient* DropTarget::client(uint64_t clientId) const {
    // Windows are kept by id and looked up at each use, so no pointer to one is held between
    // events; id 0 stands for none.
    return clientId == 0 ? nullptr : device_.session().registry().client(clientId);
}

void DropTarget::tell(uint64_t clientId, const TeskDrag::Event& event) const {
    WaylandClient* window = client(clientId);
    if (window != nullptr && window->on_drag_event) {
        window->on_drag_event(event);
    }
}

void DropTarget::enter(uint32_t serial, wl_surface* surface, float x, float y,
                       wl_data_offer* offer) {
    // Ends a drag still in progress first, so its window hears the leave and its offer is
    // destroyed before the fields are reused.
    clear(true);
    if (offer == nullptr) {
        return;
    }
    offer_ = offer;
    clientId_ = device_.session().registry().owner(surface);
    const DataOfferBook& offers = device_.offers();
    negotiation_.enter(serial, speaksActions(offer), recorded(offers.sourceActions(offer)),
                       recorded(offers.action(offer)));
    update(x, y);
}

void DropTarget::motion(float x, float y) {
    update(x, y);
}

void DropTarget::offerChanged(wl_data_offer* offer) {
    // After a drop offer_ is null or a newer offer, so late changes to the dropped offer don't
    // alter the state it was dropped with.
    if (offer == nullptr || offer != offer_) {
        return;
    }
    const DataOfferBook& offers = device_.offers();
    if (const uint32_t* actions = offers.sourceActions(offer)) {
        negotiation_.setSourceActions(*actions);
    }
    if (const uint32_t* action = offers.action(offer)) {
        negotiation_.setOfferAction(*action);
    }
    update(x_, y_);
}

void DropTarget::update(float x, float y) {
    WaylandClient* window = client(clientId_);
    if (offer_ == nullptr || window == nullptr) {
        return;
    }
    x_ = x;
    y_ = y;
    const TeskDrag::Target target =
        window->on_drop_target ? window->on_drop_target(x, y) : TeskDrag::Target{};
    // The step is carried out in a fixed order: the old element hears its leave, the compositor
    // gets the answer, then the element under the drag hears enter or over.
    const auto step = negotiation_.update(x, y, target, device_.offers().types(offer_));
    if (step.leave) {
        tell(clientId_, *step.leave);
    }
    if (step.answer) {
        answer(*step.answer);
    }
    if (step.event) {
        tell(clientId_, *step.event);
    }
}

// Only the latest answer counts: one held for the socket is replaced.
void DropTarget::answer(const DropNegotiation::Answer& answer) {
    wl_data_offer* offer = offer_;
    const std::size_t bytes =
        OutgoingRequests::wireSize(wl_data_offer_interface, WL_DATA_OFFER_ACCEPT,
                                   {answer.mimeType.size()}) +
        (answer.sendActions ? OutgoingRequests::wireSize(wl_data_offer_interface,
                                                         WL_DATA_OFFER_SET_ACTIONS)
                            : 0);
    // The request may run after this call returns, so offer and answer are captured by value. The
    // key of offer and kind is what lets a newer answer replace a held one.
    device_.session().requests().send({offer, OutgoingRequests::offerAnswer}, bytes, [offer, answer] {
        wl_data_offer_accept(offer, answer.serial,
                             answer.mimeType.empty() ? nullptr : answer.mimeType.c_str());
        if (answer.sendActions) {
            wl_data_offer_set_actions(offer, answer.actions, answer.preferred);
        }
    });
}

void DropTarget::clear(bool leave) {
    if (leave) {
        // Must come before the resets below, since the leave event takes its element and position
        // from negotiation_ and its window from clientId_.
        if (const auto left = negotiation_.leave()) {
            tell(clientId_, *left);
        }
    }
    if (offer_ != nullptr) {
        device_.destroyOffer(offer_);
    }
    offer_ = nullptr;
    clientId_ = 0;
    x_ = 0;
    y_ = 0;
    negotiation_ = DropNegotiation{};
}

void DropTarget::drop() {
    if (offer_ == nullptr) {
        return;
    }
    // One read at a time: a drop made while another is pending is refused, and no pipe is opened
    // for it.
    auto pipe = negotiation_.refusesDrop() || reading_.pending() ? std::nullopt : Pipe::open();
    if (!pipe) {
        clear(true);
        return;
    }
    wl_data_offer_receive(offer_, negotiation_.acceptedType().c_str(), pipe->writeEnd());
    // The pipe reports its end only once every write end is closed, so keeping this one open would
    // leave the reader waiting for its deadline.
    pipe->closeWriteEnd();
    if (!reading_.start(pipe->releaseReadEnd(), steadyTransferTime, startThread_)) {
        // Without a reader the drop is refused like any other.
        clear(true);
        return;
    }
    droppedOffer_ = offer_;
    droppedClientId_ = clientId_;
    dropped_ = negotiation_;
    // The offer now belongs to the transfer. Clearing the pointer keeps clear() from destroying
    // it, and passing false spares the window a leave, since the drop event is to follow.
    offer_ = nullptr;
    clear(false);
}

void DropTarget::finishTransfer() {
    auto result = reading_.take();
    if (!result) {
        return;
    }
    // A failed or cut-off read, or a window that has gone, delivers nothing; the offer is then
    // destroyed without a finish.
    if (result->end == PipeReader::End::complete && client(droppedClientId_) != nullptr) {
        tell(droppedClientId_, dropped_.drop(std::move(result->bytes)));
        if (dropped_.finishesDrop()) {
            // Sent after the window has its data and before endTransfer destroys the offer, which
            // can take no request afterwards.
            wl_data_offer_finish(droppedOffer_);
        }
    }
    endTransfer();
}

void DropTarget::endTransfer() {
    if (droppedOffer_ != nullptr) {
        device_.destroyOffer(droppedOffer_);
    }
    droppedOffer_ = nullptr;
    droppedClientId_ = 0;
    dropped_ = DropNegotiation{};
}

void DropTarget::detach(uint64_t clientId) {
    if (clientId_ == clientId) {
        clear(true);
    }
    if (droppedClientId_ == clientId) {
        // The read itself goes on; with id 0 its result finds no window, and finishTransfer just
        // ends the transfer.
        droppedClientId_ = 0;
    }
}

void DropTarget::release() {
    reading_.wait();
    endTransfer();
    clear(false);
}
