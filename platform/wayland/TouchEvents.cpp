/*
 * Turns wl_touch events into input samples and hands each one to the window its finger went down
 * on. A touch down stores the owning client's id in the seat's touch map; later events carry only
 * a touch id and find their window through that map. Samples wait in the client's queue until the
 * frame event flushes them, so one frame's changes arrive together. Cancellation skips the queue,
 * reports to every client and empties the map.
 */
#include "platform/wayland/TouchEvents.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <numbers>
#include <string>

namespace {

// wl_fixed_t is a signed 24.8 number, so a raw 384 becomes 384 / 256 = 1.5.
Point fixedPoint(wl_fixed_t x, wl_fixed_t y) {
    return Point(static_cast<float>(wl_fixed_to_double(x)), static_cast<float>(wl_fixed_to_double(y)));
}

Vorel::InputSample touchSample(int32_t kind, std::string pointerId) {
    Vorel::InputSample sample;
    sample.kind = kind;
    sample.source = "touch";
    sample.device = "wayland-touch";
    sample.pointerId = std::move(pointerId);
    return sample;
}

Vorel::InputSample touchSample(int32_t kind, int32_t id) {
    return touchSample(kind, std::to_string(id));
}

// A sample for the window the touch point went down on; touch always waits
// for its frame.
void queueForPoint(WaylandSession& session, int32_t id, Vorel::InputSample sample) {
    // An id without an entry, such as a finger that landed on no client's surface, drops its
    // sample here.
    const auto found = session.seat().touches.find(id);
    if (found == session.seat().touches.end()) {
        return;
    }
    if (WaylandClient* client = session.registry().client(found->second)) {
        client->queue_input(std::move(sample), true);
    }
}

} // namespace

// The entries fill wl_touch_listener by position and must keep the protocol's event order.
const wl_touch_listener TouchEvents::listener = {
    &TouchEvents::down,   &TouchEvents::up,    &TouchEvents::motion,     &TouchEvents::frame,
    &TouchEvents::cancel, &TouchEvents::shape, &TouchEvents::orientation};

void TouchEvents::down(void* data, wl_touch*, uint32_t serial, uint32_t, wl_surface* surface,
                       int32_t id, wl_fixed_t x, wl_fixed_t y) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    // Runs before the surface is looked up, so the drag source hears of a touch on any surface.
    session.dataDevice().dragSource().touchReturned();
    const uint64_t clientId = session.registry().owner(surface);
    if (clientId == 0) {
        return;
    }
    WaylandSeat& seat = session.seat();
    // This entry is what routes later motion, shape and up events, which name no surface.
    seat.touches[id] = clientId;
    WaylandClient* client = session.registry().client(clientId);
    if (client == nullptr) {
        return;
    }
    seat.serials().touchDown(id, serial, surface);
    Vorel::InputSample sample = touchSample(Vorel::InputSample::Press, id);
    sample.position = fixedPoint(x, y);
    client->queue_input(std::move(sample), true);
}

void TouchEvents::up(void* data, wl_touch*, uint32_t, uint32_t, int32_t id) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    WaylandSeat& seat = session.seat();
    const auto found = seat.touches.find(id);
    if (found == seat.touches.end() || session.registry().client(found->second) == nullptr) {
        return;
    }
    seat.serials().touchUp(id);
    Vorel::InputSample sample = touchSample(Vorel::InputSample::Release, id);
    // An up event carries no coordinates, so the sample is marked as having none.
    sample.hasPosition = false;
    queueForPoint(session, id, std::move(sample));
    // Erased only after queueing, because queueForPoint() finds the window through this entry.
    seat.touches.erase(id);
}

void TouchEvents::motion(void* data, wl_touch*, uint32_t, int32_t id, wl_fixed_t x, wl_fixed_t y) {
    if (data == nullptr) {
        return;
    }
    Vorel::InputSample sample = touchSample(Vorel::InputSample::Move, id);
    sample.position = fixedPoint(x, y);
    queueForPoint(*static_cast<WaylandSession*>(data), id, std::move(sample));
}

void TouchEvents::frame(void* data, wl_touch*) {
    if (data != nullptr) {
        // The frame event names no surface, so every client is flushed; the "touch" filter leaves
        // a pending pointer motion for its own frame.
        static_cast<WaylandSession*>(data)->registry().forEach(
            [](uint64_t, WaylandClient& client) { client.flush_input("touch"); });
    }
}

void TouchEvents::cancel(void* data, wl_touch*) {
    if (data != nullptr) {
        cancelAll(*static_cast<WaylandSession*>(data));
    }
}

void TouchEvents::cancelAll(WaylandSession& session) {
    session.registry().forEach([](uint64_t, WaylandClient& client) {
        // Samples already queued go out first, so that the cancel sent below comes after them.
        client.flush_input("");
        // The id "*" stands for all touch points, so one sample per client is enough.
        Vorel::InputSample sample = touchSample(Vorel::InputSample::Cancel, "*");
        sample.cancelReason = "device-canceled";
        client.input_frame().send(sample);
    });
    WaylandSeat& seat = session.seat();
    seat.touches.clear();
    seat.serials().touchLost();
}

void TouchEvents::shape(void* data, wl_touch*, int32_t id, wl_fixed_t major, wl_fixed_t minor) {
    if (data == nullptr) {
        return;
    }
    // A contact change travels as a Move without a position, with the two ellipse axes as its
    // size.
    Vorel::InputSample sample = touchSample(Vorel::InputSample::Move, id);
    sample.hasPosition = false;
    sample.contactSize = fixedPoint(major, minor);
    queueForPoint(*static_cast<WaylandSession*>(data), id, std::move(sample));
}

void TouchEvents::orientation(void* data, wl_touch*, int32_t id, wl_fixed_t orientation) {
    if (data == nullptr) {
        return;
    }
    Vorel::InputSample sample = touchSample(Vorel::InputSample::Move, id);
    sample.hasPosition = false;
    // The protocol gives degrees and the sample takes radians: 90 becomes about 1.571.
    sample.orientation = static_cast<float>(wl_fixed_to_double(orientation) * std::numbers::pi / 180.0);
    queueForPoint(*static_cast<WaylandSession*>(data), id, std::move(sample));
}
