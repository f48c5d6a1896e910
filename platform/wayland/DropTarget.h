#pragma once

#include "platform/wayland/DetachedThread.h"
#include "platform/wayland/DropNegotiation.h"
#include "platform/wayland/DropTransfer.h"

#include <cstdint>

class DataDevice;
class WaylandClient;
struct wl_data_offer;
struct wl_surface;

// This process as the target of a drag: follows the drag over its windows,
// answers the compositor from what the element under it accepts, tells the
// window, and on a drop reads the data off the main thread and delivers it
// once read.
class DropTarget {
public:
    explicit DropTarget(DataDevice& device) : device_(device) {}
    DropTarget(const DropTarget&) = delete;
    DropTarget& operator=(const DropTarget&) = delete;

    void enter(uint32_t serial, wl_surface* surface, float x, float y, wl_data_offer* offer);
    void motion(float x, float y);
    void drop();
    // The offer's types or actions changed: a current drag is answered
    // again at its last position.
    void offerChanged(wl_data_offer* offer);
    // Ends the incoming drag; with leave, the window is told.
    void clear(bool leave);
    // Delivers a drop whose data has been read; never waits.
    void finishTransfer();
    bool transferPending() const { return reading_.pending(); }
    void detach(uint64_t clientId);
    // Waits for a pending read and ends everything without telling anyone.
    void release();
    wl_data_offer* offer() const { return offer_; }

    // How the drop reader's thread is started; replaceable for tests.
    void setThreadStart(DetachedThread::Start start) { startThread_ = std::move(start); }

private:
    void update(float x, float y);
    void answer(const DropNegotiation::Answer& answer);
    WaylandClient* client(uint64_t clientId) const;
    void tell(uint64_t clientId, const TeskDrag::Event& event) const;
    void endTransfer();

    DataDevice& device_;
    wl_data_offer* offer_ = nullptr;
    uint64_t clientId_ = 0;
    float x_ = 0;
    float y_ = 0;
    DropNegotiation negotiation_;
    // The drop being read: its offer, window and state at the drop.
    wl_data_offer* droppedOffer_ = nullptr;
    uint64_t droppedClientId_ = 0;
    DropNegotiation dropped_;
    DropTransfer reading_;
    DetachedThread::Start startThread_ = DetachedThread::start;
};
