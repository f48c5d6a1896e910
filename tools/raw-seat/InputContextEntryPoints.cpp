// libinput's udev context: creation, seat, descriptor, dispatch, the event
// queue, suspend, resume and release.

#include "tools/raw-seat/EntryPointExport.h"
#include "tools/raw-seat/InputContext.h"
#include "tools/raw-seat/Seat.h"
#include "tools/raw-seat/UdevObjects.h"

#include <cerrno>
#include <exception>

namespace {

using TeskRawSeat::Seat;

} // namespace

extern "C" {

// Copies the callback table, so the caller's struct need not outlive the call. Both callbacks are
// checked here because later code calls them without a test. No device is opened until a seat is
// assigned.
TESK_RAW_SEAT_EXPORT libinput* libinput_udev_create_context(const libinput_interface* interface,
                                                           void* user_data, udev* udev) {
    if (!interface || !interface->open_restricted || !interface->close_restricted || !udev)
        return nullptr;
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    libinput* context = nullptr;
    try {
        context = new libinput{};
    } catch (const std::exception&) { // no descriptor left for its eventfd
        errno = EMFILE;
        return nullptr;
    }
    context->interface = *interface;
    context->userData = user_data;
    // The context keeps its own udev reference, which destroyContext gives back.
    context->udevContext = TeskRawSeat::referenceUdev(udev);
    seat.addInput(context);
    return context;
}

// A context takes a seat once; a later call gets -1. The devices present are opened before this
// returns, so their added events can be read without a dispatch. A device that fails to open is
// only logged, and the result is still 0.
TESK_RAW_SEAT_EXPORT int libinput_udev_assign_seat(libinput* libinput, const char* seat_id) {
    if (!libinput || !seat_id)
        return -1;
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    if (!libinput->seat.empty())
        return -1;
    libinput->seat = seat_id;
    seat.log().addNote("libinput seat " + libinput->seat);
    TeskRawSeat::openPresentDevices(*libinput, seat.log());
    return 0;
}

TESK_RAW_SEAT_EXPORT int libinput_get_fd(libinput* libinput) {
    return libinput ? libinput->readable.descriptor() : -1;
}

TESK_RAW_SEAT_EXPORT int libinput_dispatch(libinput* libinput) {
    if (!libinput)
        return -EINVAL;
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    TeskRawSeat::dispatchPending(*libinput, seat.log());
    return 0;
}

// The caller owns the returned event and must pass it to libinput_event_destroy, or its device is
// never freed. Null means the queue is empty; waiting happenings show up only after
// libinput_dispatch.
TESK_RAW_SEAT_EXPORT libinput_event* libinput_get_event(libinput* libinput) {
    if (!libinput)
        return nullptr;
    const std::lock_guard lock(Seat::instance().mutex());
    if (libinput->queue.empty())
        return nullptr;
    libinput_event* event = libinput->queue.front();
    libinput->queue.pop_front();
    return event;
}

// Looks at the front event without taking it.
TESK_RAW_SEAT_EXPORT libinput_event_type libinput_next_event_type(libinput* libinput) {
    if (!libinput)
        return LIBINPUT_EVENT_NONE;
    const std::lock_guard lock(Seat::instance().mutex());
    return libinput->queue.empty() ? LIBINPUT_EVENT_NONE : libinput->queue.front()->type;
}

TESK_RAW_SEAT_EXPORT void libinput_suspend(libinput* libinput) {
    if (!libinput)
        return;
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    if (libinput->suspended)
        return;
    seat.log().addNote("libinput suspend");
    libinput->suspended = true;
    // Happenings not yet dispatched are lost, but events already queued stay, and closing the
    // devices adds a removed event for each.
    libinput->pending.clear();
    libinput->readable.lower();
    TeskRawSeat::closeAllDevices(*libinput, seat.log());
}

TESK_RAW_SEAT_EXPORT int libinput_resume(libinput* libinput) {
    if (!libinput)
        return -1;
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    if (!libinput->suspended)
        return 0;
    seat.log().addNote("libinput resume");
    libinput->suspended = false;
    // Scans the directory again, so changes made during the suspension are picked up. Each device
    // comes back as a new object with a new added event; pointers from before the suspension do
    // not become valid for it.
    TeskRawSeat::openPresentDevices(*libinput, seat.log());
    return 0;
}

TESK_RAW_SEAT_EXPORT libinput* libinput_ref(libinput* libinput) {
    const std::lock_guard lock(Seat::instance().mutex());
    if (libinput)
        ++libinput->references;
    return libinput;
}

TESK_RAW_SEAT_EXPORT libinput* libinput_unref(libinput* libinput) {
    if (!libinput)
        return nullptr;
    auto& seat = Seat::instance();
    const std::lock_guard lock(seat.mutex());
    if (--libinput->references > 0)
        return libinput;
    // Taken out of the seat before it is destroyed, so that the seat keeps no pointer to freed
    // memory.
    seat.removeInput(libinput);
    TeskRawSeat::destroyContext(libinput, seat.log());
    return nullptr;
}

// This is the same pointer the open and close callbacks receive, so a change here reaches their
// later calls too.
TESK_RAW_SEAT_EXPORT void libinput_set_user_data(libinput* libinput, void* user_data) {
    if (libinput)
        libinput->userData = user_data;
}

TESK_RAW_SEAT_EXPORT void* libinput_get_user_data(libinput* libinput) {
    return libinput ? libinput->userData : nullptr;
}

// Priority and handler are accepted and ignored.
TESK_RAW_SEAT_EXPORT void libinput_log_set_priority(libinput*, libinput_log_priority) {}

TESK_RAW_SEAT_EXPORT void libinput_log_set_handler(libinput*, libinput_log_handler) {}

} // extern "C"
