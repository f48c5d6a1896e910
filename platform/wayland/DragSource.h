#pragma once

#include "platform/wayland/DragItems.h"

#include <cstdint>

class DataDevice;
class WaylandClient;
struct wl_data_source;
struct wl_surface;

// This process as the source of a drag: starts it from a held press on a
// window, serves its data to the receiver, and tells the window what
// becomes of it. One at a time per session.
//
// A data device manager before version 3 never tells a source that its
// drag ended (cancelled then only means "replaced"). Such a drag is over
// once the device that held it reaches this process again: a pointer enter
// or button after a pointer drag, a touch down after a touch drag. Its
// source keeps serving the data, which the receiver may still ask for,
// until the next drag replaces it.
class DragSource {
public:
    explicit DragSource(DataDevice& device) : device_(device) {}
    DragSource(const DragSource&) = delete;
    DragSource& operator=(const DragSource&) = delete;

    // False when the window holds no press, the actions or items are not
    // allowed, or a drag already runs. The press now belongs to the drag:
    // the window's own handling of it is cancelled first.
    bool start(WaylandClient& window, DragItems items, uint32_t actions);
    // Ends the window's own drag; false when it has none.
    bool cancel(const WaylandClient& window);

    bool running() const { return running_; }
    // The running drag's source, or the one an untold drag left serving.
    bool owns(const wl_data_source* source) const { return source != nullptr && source == source_; }
    // The receiver asks for one type: its bytes, or nothing when unknown.
    void send(const char* mimeType, int fd) const;
    void action(uint32_t action);
    void dropPerformed();
    void finished();
    void cancelled();
    // The pointer or a touch point reaches one of this process's surfaces.
    void pointerReturned() { deviceReturned(Holder::Pointer); }
    void touchReturned() { deviceReturned(Holder::Touch); }
    // The window goes away: its drag ends without telling it.
    void detach(wl_surface* surface);
    void release();

private:
    // Who tells that the running drag is over.
    enum class Holder { Compositor, Pointer, Touch };

    void deviceReturned(Holder device);
    // The gesture of the press that started the drag ends for the window.
    static void cancelPress(WaylandClient& window, int32_t touchPressId);
    void emit(const char* phase) const;
    void end();

    DataDevice& device_;
    wl_data_source* source_ = nullptr;
    wl_surface* surface_ = nullptr;
    DragItems items_;
    uint32_t action_ = 0;
    bool running_ = false;
    Holder holder_ = Holder::Compositor;
};
