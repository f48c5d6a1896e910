/*
 * Plays the target side of Wayland drag and drop, with the callbacks sharing this object as their
 * user data. The constructor binds the seat and the manager in one round trip, then creates the
 * data device and makes another. In a drag, the offer arrives first, then its types, then the
 * enter event that accepts the first type, and the drop event finally pulls the data through a
 * pipe. After construction the callbacks run only when the connection's owner dispatches it.
 */
#include "tests/support/wayland/DropRecorder.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

namespace TeskTest {
namespace {

// Applies to each wait for more data, not to the whole transfer: a source sending a piece every 4
// seconds is still read to its end.
constexpr int readLimitMs = 5000;

// Reads fd to its end, or until the limit passes.
std::string readAll(int fd) {
    std::string data;
    char chunk[4096];
    pollfd pfd{fd, POLLIN, 0};
    // poll also reports a hang-up as an event, so the closed pipe leads to a read of 0, which ends
    // the loop.
    while (poll(&pfd, 1, readLimitMs) > 0) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        data.append(chunk, static_cast<size_t>(got));
    }
    return data;
}

} // namespace

DropRecorder::DropRecorder(wl_display* display)
    : display_(display) {
    static const wl_registry_listener listener{onGlobal, [](void*, wl_registry*, uint32_t) {}};
    registry_ = wl_display_get_registry(display);
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display);
    // The destructor does not run when the constructor throws, so whatever was bound is released
    // here.
    if (!seat_ || !manager_) {
        if (seat_)
            wl_seat_release(seat_);
        if (manager_)
            wl_data_device_manager_destroy(manager_);
        wl_registry_destroy(registry_);
        throw std::runtime_error("the compositor offers no data device manager or seat");
    }
    static const wl_data_device_listener deviceListener{
        .data_offer = onDataOffer,
        .enter = onEnter,
        .leave = onLeave,
        .motion = [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
        .drop = onDrop,
        .selection = [](void*, wl_data_device*, wl_data_offer* offer) {
            // Clipboard offers come through onDataOffer too and belong to this client, which has
            // no use for them. A null offer means that there is no selection.
            if (offer)
                wl_data_offer_destroy(offer);
        },
    };
    device_ = wl_data_device_manager_get_data_device(manager_, seat_);
    wl_data_device_add_listener(device_, &deviceListener, this);
    wl_display_roundtrip(display);
}

DropRecorder::~DropRecorder() {
    if (offer_)
        wl_data_offer_destroy(offer_);
    wl_data_device_release(device_);
    wl_data_device_manager_destroy(manager_);
    wl_seat_release(seat_);
    wl_registry_destroy(registry_);
}

void DropRecorder::onGlobal(void* data, wl_registry* registry, uint32_t name,
                            const char* interface, uint32_t version) {
    auto* self = static_cast<DropRecorder*>(data);
    // The first seat announced is kept. A seat version of 9 is bound as 7, and one of 5 stays 5.
    // Version 3 of the manager is the one that brought set_actions and finish, both used here.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_)
        self->seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 7u)));
    else if (std::strcmp(interface, wl_data_device_manager_interface.name) == 0)
        self->manager_ = static_cast<wl_data_device_manager*>(
            wl_registry_bind(registry, name, &wl_data_device_manager_interface, 3));
}

void DropRecorder::onDataOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    auto* self = static_cast<DropRecorder*>(data);
    static const wl_data_offer_listener offerListener{
        .offer = onOfferType,
        .source_actions = [](void*, wl_data_offer*, uint32_t) {},
        .action = [](void*, wl_data_offer*, uint32_t) {},
    };
    // The types of a new offer follow this event, so the old list has to go and the listener has
    // to be attached before returning.
    self->offeredTypes_.clear();
    wl_data_offer_add_listener(offer, &offerListener, self);
}

void DropRecorder::onOfferType(void* data, wl_data_offer*, const char* type) {
    static_cast<DropRecorder*>(data)->offeredTypes_.push_back(type);
}

void DropRecorder::onEnter(void* data, wl_data_device*, uint32_t serial, wl_surface*, int32_t,
                           int32_t, wl_data_offer* offer) {
    auto* self = static_cast<DropRecorder*>(data);
    // A new enter replaces the offer held so far, which is destroyed first because offer_ is the
    // only reference kept to it.
    if (self->offer_)
        wl_data_offer_destroy(self->offer_);
    self->offer_ = offer;
    if (!offer || self->offeredTypes_.empty())
        return;
    wl_data_offer_accept(offer, serial, self->offeredTypes_.front().c_str());
    // Copy is given both as the supported set of actions and as the preferred one.
    wl_data_offer_set_actions(offer, WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY,
                              WL_DATA_DEVICE_MANAGER_DND_ACTION_COPY);
    self->accepted_ = true;
}

void DropRecorder::onLeave(void* data, wl_data_device*) {
    auto* self = static_cast<DropRecorder*>(data);
    if (self->offer_ && !self->hasDropped_) {
        wl_data_offer_destroy(self->offer_);
        self->offer_ = nullptr;
    }
}

void DropRecorder::onDrop(void* data, wl_data_device*) {
    static_cast<DropRecorder*>(data)->readOffer();
}

// Blocks the dispatching thread until the source has written its data, so a source served by that
// same thread could not answer.
void DropRecorder::readOffer() {
    if (!offer_ || offeredTypes_.empty())
        return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    wl_data_offer_receive(offer_, offeredTypes_.front().c_str(), fds[1]);
    // libwayland duplicates the descriptor when it queues the request. Keeping this copy open
    // would hide the end of the data and make readAll run into its limit.
    close(fds[1]);
    // The request may still sit in the client's buffer; without a flush the source would not learn
    // of it while this side waits.
    wl_display_flush(display_);
    dropped_ = readAll(fds[0]);
    close(fds[0]);
    hasDropped_ = true;
    // The protocol allows nothing but destroy after finish, which fixes this order.
    wl_data_offer_finish(offer_);
    wl_data_offer_destroy(offer_);
    offer_ = nullptr;
    wl_display_flush(display_);
}

} // namespace TeskTest
