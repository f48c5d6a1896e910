#pragma once

#include "platform/wayland/Clipboard.h"
#include "platform/wayland/DataOfferBook.h"
#include "platform/wayland/DragSource.h"
#include "platform/wayland/DropTarget.h"

#include <cstdint>

class WaylandSession;
struct wl_data_device;
struct wl_data_device_listener;
struct wl_data_offer;
struct wl_data_source;
struct wl_data_source_listener;
struct wl_seat;
struct wl_surface;

// The seat's one data device, shared by every window of the session: it
// receives the compositor's data offers, keeps what they announce, and
// hands the selection to the clipboard and drags to the drop target and the
// drag source. Main thread only.
class DataDevice {
public:
    explicit DataDevice(WaylandSession& session)
        : session_(session), clipboard_(*this), dropTarget_(*this), dragSource_(*this) {}
    DataDevice(const DataDevice&) = delete;
    DataDevice& operator=(const DataDevice&) = delete;

    // Makes the data device once the seat and the manager are both known.
    void create();
    // Ends every transfer and destroys the device (the session is closing).
    void release();
    // A window goes away: drags to and from it end.
    void detach(uint64_t clientId, wl_surface* surface);

    WaylandSession& session() const { return session_; }
    wl_data_device* device() const { return device_; }
    DataOfferBook& offers() { return offers_; }
    Clipboard& clipboard() { return clipboard_; }
    DropTarget& dropTarget() { return dropTarget_; }
    DragSource& dragSource() { return dragSource_; }

    // What every data source of this process listens with.
    static const wl_data_source_listener sourceListener;
    // Destroys an offer the compositor handed over, with its bookkeeping.
    void destroyOffer(wl_data_offer* offer);

private:
    static void onDataOffer(void* data, wl_data_device*, wl_data_offer* offer);
    static void onEnter(void* data, wl_data_device*, uint32_t serial, wl_surface* surface,
                        int32_t x, int32_t y, wl_data_offer* offer);
    static void onLeave(void* data, wl_data_device*);
    static void onMotion(void* data, wl_data_device*, uint32_t time, int32_t x, int32_t y);
    static void onDrop(void* data, wl_data_device*);
    static void onSelection(void* data, wl_data_device*, wl_data_offer* offer);
    static void onOfferType(void* data, wl_data_offer* offer, const char* mimeType);
    static void onOfferSourceActions(void* data, wl_data_offer* offer, uint32_t actions);
    static void onOfferAction(void* data, wl_data_offer* offer, uint32_t action);
    static void onSourceTarget(void* data, wl_data_source*, const char* mimeType);
    static void onSourceSend(void* data, wl_data_source* source, const char* mimeType, int32_t fd);
    static void onSourceCancelled(void* data, wl_data_source* source);
    static void onSourceDropPerformed(void* data, wl_data_source* source);
    static void onSourceFinished(void* data, wl_data_source* source);
    static void onSourceAction(void* data, wl_data_source* source, uint32_t action);

    WaylandSession& session_;
    wl_data_device* device_ = nullptr;
    DataOfferBook offers_;
    Clipboard clipboard_;
    DropTarget dropTarget_;
    DragSource dragSource_;
};
