/*
 * Translates wl_pointer events into input samples for the window under the pointer. enter() sets
 * the seat's focus id, and the later events look the client up through it and are dropped when
 * there is none; leave() goes by its own surface instead. Positions are stored in the client first
 * and read back when a sample is queued. On a pointer with frame events the samples are queued as
 * framed, and frame() flushes them.
 */
#include "platform/wayland/PointerEvents.h"

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

namespace {

// evdev's BTN_LEFT; the five buttons from it map to sample buttons 0 to 4.
constexpr uint32_t firstButton = 272;
constexpr uint32_t lastMappedButton = 276;

// wl_fixed_t counts in 256ths, so a raw 384 becomes 1.5.
Point surfacePoint(wl_fixed_t x, wl_fixed_t y) {
    return Point(static_cast<float>(wl_fixed_to_double(x)), static_cast<float>(wl_fixed_to_double(y)));
}

// Version 5 brought the frame event: from there samples wait for it.
bool framed(wl_pointer* pointer) {
    return wl_pointer_get_version(pointer) >= WL_POINTER_FRAME_SINCE_VERSION;
}

// The focus is an id and not a pointer, looked up anew for each event, so callers must expect
// null.
WaylandClient* focused(WaylandSession& session) {
    return session.registry().client(session.seat().pointerFocus);
}

// A sample of the pointer-focus window at its last pointer position.
void queueAtPointer(WaylandSession& session, wl_pointer* pointer, int32_t kind,
                    const std::function<void(Vorel::InputSample&)>& fill = {}) {
    WaylandClient* client = focused(session);
    if (client == nullptr) {
        return;
    }
    Vorel::InputSample sample;
    sample.kind = kind;
    sample.position = client->last_pointer_position();
    // Runs after kind and position are set, so the caller adds only what its event brings.
    if (fill) {
        fill(sample);
    }
    client->queue_input(std::move(sample), framed(pointer));
}

} // namespace

// Slots must follow the protocol's event order, as libwayland picks the handler by event number.
const wl_pointer_listener PointerEvents::listener = {
    &PointerEvents::enter,      &PointerEvents::leave,        &PointerEvents::motion,
    &PointerEvents::button,     &PointerEvents::axis,         &PointerEvents::frame,
    &PointerEvents::axisSource, &PointerEvents::axisStop,     &PointerEvents::axisDiscrete,
    &PointerEvents::axisValue120};

void PointerEvents::enter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface,
                          wl_fixed_t x, wl_fixed_t y) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    // Comes before the focus lookup, so the drag source is told whichever surface was entered.
    session.dataDevice().dragSource().pointerReturned();
    WaylandSeat& seat = session.seat();
    seat.pointerFocus = session.registry().owner(surface);
    WaylandClient* client = focused(session);
    if (client == nullptr) {
        return;
    }
    seat.serials().noteInput(serial);
    // Must come before the queueing, which takes the position from the client and not from this
    // event.
    client->pointer_entered(serial, surfacePoint(x, y));
    queueAtPointer(session, pointer, Vorel::InputSample::Move);
}

void PointerEvents::leave(void* data, wl_pointer* pointer, uint32_t, wl_surface* surface) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    WaylandSeat& seat = session.seat();
    // Looked up from the event's surface and not from the focus, so the window being left gets its
    // Leave even if the focus is already elsewhere.
    const uint64_t id = session.registry().owner(surface);
    WaylandClient* client = session.registry().client(id);
    if (client == nullptr) {
        return;
    }
    client->pointer_left();
    Vorel::InputSample sample;
    sample.kind = Vorel::InputSample::Leave;
    sample.position = client->last_pointer_position();
    client->queue_input(std::move(sample), framed(pointer));
    // With a button still down, its release may never reach this window. The press is therefore
    // cancelled after the Leave is queued, and the seat's record of held buttons is told of the
    // loss.
    if (seat.serials().buttonsDown() != 0) {
        client->cancel_input("capture-lost", "mouse", "*");
        seat.serials().pointerLost();
    }
    // A focus that already moved to another window is left alone.
    if (seat.pointerFocus == id) {
        seat.pointerFocus = 0;
    }
}

void PointerEvents::motion(void* data, wl_pointer* pointer, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    if (WaylandClient* client = focused(session)) {
        // The position goes to the client first, because queue_motion() is given none.
        client->pointer_moved(surfacePoint(x, y));
        client->queue_motion(framed(pointer));
    }
}

void PointerEvents::button(void* data, wl_pointer* pointer, uint32_t serial, uint32_t,
                           uint32_t button, uint32_t state) {
    if (data == nullptr) {
        return;
    }
    auto& session = *static_cast<WaylandSession*>(data);
    session.dataDevice().dragSource().pointerReturned();
    WaylandSeat& seat = session.seat();
    WaylandClient* client = focused(session);
    if (client == nullptr) {
        return;
    }
    const bool pressed = state != WL_POINTER_BUTTON_STATE_RELEASED;
    // Noted before the sample is queued, so whatever handles the press or release finds its serial
    // already recorded. Buttons without a focused client are not noted at all.
    if (pressed) {
        seat.serials().buttonPressed(serial, client->surface());
    } else {
        seat.serials().buttonReleased(serial);
    }
    // Button 273 becomes 1 and 276 becomes 4; one outside the range, such as 277, keeps its evdev
    // number.
    const bool mapped = button >= firstButton && button <= lastMappedButton;
    queueAtPointer(session, pointer, pressed ? Vorel::InputSample::Press : Vorel::InputSample::Release,
                   [&](Vorel::InputSample& sample) {
                       sample.button = static_cast<int32_t>(mapped ? button - firstButton : button);
                   });
}

void PointerEvents::axis(void* data, wl_pointer* pointer, uint32_t, uint32_t axis, wl_fixed_t value) {
    if (data == nullptr) {
        return;
    }
    const auto pixels = static_cast<float>(wl_fixed_to_double(value));
    queueAtPointer(*static_cast<WaylandSession*>(data), pointer, Vorel::InputSample::Scroll,
                   [&](Vorel::InputSample& sample) {
                       // Each event carries one axis, so the other part of the delta is zero; an
                       // axis other than the horizontal one counts as vertical.
                       sample.delta = axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? Point(pixels, 0.0f)
                                                                                : Point(0.0f, pixels);
                   });
}

// The frame event names no surface, and a leave and an enter may share one frame, so samples can
// be waiting in two windows. That is why every client is flushed and not just the focused one.
void PointerEvents::frame(void* data, wl_pointer*) {
    if (data != nullptr) {
        static_cast<WaylandSession*>(data)->registry().forEach(
            [](uint64_t, WaylandClient& client) { client.flush_input("mouse"); });
    }
}

void PointerEvents::axisSource(void* data, wl_pointer*, uint32_t source) {
    if (data == nullptr) {
        return;
    }
    if (WaylandClient* client = focused(*static_cast<WaylandSession*>(data))) {
        // The source describes the scroll and is no input by itself, so it goes into the client's
        // frame state without a sample.
        client->input_frame().setAxisSource(source);
    }
}

// Scrolling ended on one axis. The sample carries no delta and only names the axis, 1 for
// horizontal and 2 for vertical.
void PointerEvents::axisStop(void* data, wl_pointer* pointer, uint32_t, uint32_t axis) {
    if (data == nullptr) {
        return;
    }
    queueAtPointer(*static_cast<WaylandSession*>(data), pointer, Vorel::InputSample::AxisStop,
                   [&](Vorel::InputSample& sample) {
                       sample.axes = axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? 1 : 2;
                   });
}

void PointerEvents::axisDiscrete(void* data, wl_pointer*, uint32_t axis, int32_t discrete) {
    if (data == nullptr) {
        return;
    }
    if (WaylandClient* client = focused(*static_cast<WaylandSession*>(data))) {
        // Whole wheel steps; axisValue120() fills the same field with fractions of a step.
        client->input_frame().setSteps(axis, static_cast<float>(discrete));
    }
}

void PointerEvents::axisValue120(void* data, wl_pointer*, uint32_t axis, int32_t value120) {
    if (data == nullptr) {
        return;
    }
    if (WaylandClient* client = focused(*static_cast<WaylandSession*>(data))) {
        // One wheel step is 120 units, so 120 gives 1.0 and a high-resolution wheel's 30 gives
        // 0.25. The division is in floating point to keep such parts.
        client->input_frame().setSteps(axis, static_cast<float>(value120) / 120.0f);
    }
}
