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

    bool owns(const wl_data_source* source) const { return source != nullptr && source == source_; }
    // The receiver asks for one type: its bytes, or nothing when unknown.
    void send(const char* mimeType, int fd) const;
    void action(uint32_t action);
    void dropPerformed();
    void finished();
    void cancelled();
    // The window goes away: its drag ends without telling it.
    void detach(wl_surface* surface);
    void release();

private:
    // The gesture of the press that started the drag ends for the window.
    static void cancelPress(WaylandClient& window, int32_t touchPressId);
    void emit(const char* phase) const;
    void end();

    DataDevice& device_;
    wl_data_source* source_ = nullptr;
    wl_surface* surface_ = nullptr;
    DragItems items_;
    uint32_t action_ = 0;
};
