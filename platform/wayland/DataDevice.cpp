/*
 * Connects libwayland's callbacks for the data device, its offers and its data sources to the
 * objects that act on them. Each callback gets the DataDevice back from its user data pointer. An
 * offer is first entered in offers_, then collects its types and actions there, and is later
 * handed on by an enter event to dropTarget_ or by a selection event to clipboard_. Source events
 * are routed by asking dragSource_ and clipboard_ which of them owns the source, so an event for a
 * source neither owns has no effect beyond closing its descriptor.
 */
#include "platform/wayland/DataDevice.h"

#include "platform/wayland/WaylandSession.h"

#include <wayland-client.h>

#include <unistd.h>

namespace {

// Wayland's fixed-point numbers have 256 steps per unit, so a raw 384 becomes 1.5.
float fixedToFloat(int32_t value) {
    return static_cast<float>(wl_fixed_to_double(value));
}

DataDevice& self(void* data) {
    return *static_cast<DataDevice*>(data);
}

} // namespace

// libwayland calls these by position, so their order must match the fields of
// wl_data_source_listener.
const wl_data_source_listener DataDevice::sourceListener = {
    &DataDevice::onSourceTarget,        &DataDevice::onSourceSend,
    &DataDevice::onSourceCancelled,     &DataDevice::onSourceDropPerformed,
    &DataDevice::onSourceFinished,      &DataDevice::onSourceAction};

void DataDevice::create() {
    const WaylandGlobals& globals = session_.globals();
    // Calling this again once the device exists, or before both globals are known, changes
    // nothing, so it can be tried whenever a global appears.
    if (device_ != nullptr || globals.seat == nullptr || globals.data_device_manager == nullptr) {
        return;
    }
    device_ = wl_data_device_manager_get_data_device(globals.data_device_manager, globals.seat);
    static const wl_data_device_listener listener = {
        &DataDevice::onDataOffer, &DataDevice::onEnter, &DataDevice::onLeave,
        &DataDevice::onMotion,    &DataDevice::onDrop,  &DataDevice::onSelection};
    wl_data_device_add_listener(device_, &listener, this);
}

void DataDevice::release() {
    // The three users let go first, while the device still exists; the clipboard's part returns
    // here through destroyOffer.
    dropTarget_.release();
    dragSource_.release();
    clipboard_.release();
    if (device_ != nullptr) {
        // The release request is missing from the first version of the interface; there only the
        // client-side proxy can be destroyed, without telling the compositor.
        if (wl_data_device_get_version(device_) >= WL_DATA_DEVICE_RELEASE_SINCE_VERSION) {
            wl_data_device_release(device_);
        } else {
            wl_data_device_destroy(device_);
        }
        device_ = nullptr;
    }
}

void DataDevice::detach(uint64_t clientId, wl_surface* surface) {
    dropTarget_.detach(clientId);
    dragSource_.detach(surface);
}

void DataDevice::destroyOffer(wl_data_offer* offer) {
    // The book is keyed by address, and a later offer may get the same one. Without this the new
    // offer would inherit the old actions, since open resets only the type list.
    offers_.erase(offer);
    OutgoingRequests& requests = session_.requests();
    requests.forget(offer);
    requests.send({offer, OutgoingRequests::offerDestroy},
                  OutgoingRequests::wireSize(wl_data_offer_interface, WL_DATA_OFFER_DESTROY),
                  [offer] { wl_data_offer_destroy(offer); });
}

void DataDevice::onDataOffer(void* data, wl_data_device*, wl_data_offer* offer) {
    if (offer == nullptr) {
        return;
    }
    // The entry must exist before the offer's own events are dispatched, because addType refuses
    // an offer it does not know.
    self(data).offers_.open(offer);
    static const wl_data_offer_listener listener = {&DataDevice::onOfferType,
                                                    &DataDevice::onOfferSourceActions,
                                                    &DataDevice::onOfferAction};
    wl_data_offer_add_listener(offer, &listener, data);
}

void DataDevice::onEnter(void* data, wl_data_device*, uint32_t serial, wl_surface* surface,
                         int32_t x, int32_t y, wl_data_offer* offer) {
    self(data).dropTarget_.enter(serial, surface, fixedToFloat(x), fixedToFloat(y), offer);
}

void DataDevice::onLeave(void* data, wl_data_device*) {
    self(data).dropTarget_.clear(true);
}

void DataDevice::onMotion(void* data, wl_data_device*, uint32_t, int32_t x, int32_t y) {
    self(data).dropTarget_.motion(fixedToFloat(x), fixedToFloat(y));
}

void DataDevice::onDrop(void* data, wl_data_device*) {
    self(data).dropTarget_.drop();
}

void DataDevice::onSelection(void* data, wl_data_device*, wl_data_offer* offer) {
    // A null offer is passed on as well: it is how the compositor says that the selection is now
    // empty.
    self(data).clipboard_.select(offer);
}

void DataDevice::onOfferType(void* data, wl_data_offer* offer, const char* mimeType) {
    // A type the book refused changes nothing, so the drop target is told only about those that
    // were kept.
    if (offer != nullptr && self(data).offers_.addType(offer, mimeType)) {
        self(data).dropTarget_.offerChanged(offer);
    }
}

void DataDevice::onOfferSourceActions(void* data, wl_data_offer* offer, uint32_t actions) {
    if (offer != nullptr) {
        self(data).offers_.setSourceActions(offer, actions);
        // Offers are described before an enter or selection event says what they are for, so this
        // is called for each offer, not just for a drag's.
        self(data).dropTarget_.offerChanged(offer);
    }
}

void DataDevice::onOfferAction(void* data, wl_data_offer* offer, uint32_t action) {
    if (offer != nullptr) {
        self(data).offers_.setAction(offer, action);
        self(data).dropTarget_.offerChanged(offer);
    }
}

// The event needs no action, but the handler must exist: libwayland aborts when a listener slot it
// has to call is null.
void DataDevice::onSourceTarget(void*, wl_data_source*, const char*) {}

void DataDevice::onSourceSend(void* data, wl_data_source* source, const char* mimeType,
                              int32_t fd) {
    DataDevice& device = self(data);
    if (device.dragSource_.owns(source)) {
        device.dragSource_.send(mimeType, fd);
    } else if (device.clipboard_.owns(source)) {
        device.clipboard_.send(mimeType, fd);
    } else {
        // The descriptor belongs to this process once received. Closing it for a source already
        // replaced lets the receiver see end of file instead of waiting.
        close(fd);
    }
}

void DataDevice::onSourceCancelled(void* data, wl_data_source* source) {
    DataDevice& device = self(data);
    if (device.dragSource_.owns(source)) {
        device.dragSource_.cancelled();
    } else if (device.clipboard_.owns(source)) {
        device.clipboard_.cancelled();
    }
}

void DataDevice::onSourceDropPerformed(void* data, wl_data_source* source) {
    // Drop, finish and action events concern drags alone, so the clipboard is not asked about
    // them.
    if (self(data).dragSource_.owns(source)) {
        self(data).dragSource_.dropPerformed();
    }
}

void DataDevice::onSourceFinished(void* data, wl_data_source* source) {
    if (self(data).dragSource_.owns(source)) {
        self(data).dragSource_.finished();
    }
}

void DataDevice::onSourceAction(void* data, wl_data_source* source, uint32_t action) {
    if (self(data).dragSource_.owns(source)) {
        self(data).dragSource_.action(action);
    }
}
