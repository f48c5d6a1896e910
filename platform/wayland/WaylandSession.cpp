/*
 * Keeps one Wayland connection and moves its events from the socket to the window clients.
 * Connecting binds the announced globals and then starts a reader; the main loop alternates
 * waitForEvents and pump, which share dispatchPending, and that in turn always flushes before it
 * dispatches. outputBlocked_ ties these together: while it is set, nothing is dispatched and the
 * wait also polls for room to write. A lost connection surfaces as an exception from the wait.
 * Teardown runs in a fixed order: clients, reader, last dispatch, helper objects, outputs,
 * globals, display.
 */
#include "platform/wayland/WaylandSession.h"

#include "platform/wayland/OutputEvents.h"
#include "platform/wayland/WaylandClient.h"

#include "platform/wayland/WaylandDebug.h"

#include "ext-session-lock-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "text-input-unstable-v3-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "platform/wayland/LayerShellProtocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// The cast from wl_registry_bind's untyped result is unchecked, so Proxy and interface must name
// the same protocol object.
template <typename Proxy>
Proxy* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t version) {
    return static_cast<Proxy*>(wl_registry_bind(registry, name, interface, version));
}

// Answering the latest ping answers those before it.
void pingListener(void* data, xdg_wm_base* base, uint32_t serial) {
    // The answer may be held until the socket has room, so the lambda captures base and serial by
    // value rather than relying on this call's frame.
    static_cast<WaylandSession*>(data)->requests().send(
        {base, OutgoingRequests::pong},
        OutgoingRequests::wireSize(xdg_wm_base_interface, XDG_WM_BASE_PONG),
        [base, serial] { xdg_wm_base_pong(base, serial); });
}

// libwayland stores the pointer to a listener table and not a copy, so the table needs static
// storage.
const xdg_wm_base_listener wmBaseListener = {&pingListener};

} // namespace

WaylandSession::~WaylandSession() {
    if (!cleanedUp_) {
        cleanup();
    }
}

// A failure leaves globals_.display null, so a later call tries again from the start. cleanedUp_
// is lowered before anything is created, which lets the cleanup on the failure path below do its
// work.
bool WaylandSession::connect() {
    if (globals_.display != nullptr) {
        return true;
    }
    cleanedUp_ = false;
    globals_.display = wl_display_connect(nullptr);
    if (globals_.display == nullptr) {
        return false;
    }
    globals_.registry = wl_display_get_registry(globals_.display);
    if (globals_.registry == nullptr) {
        wl_display_disconnect(globals_.display);
        globals_.display = nullptr;
        return false;
    }
    static const wl_registry_listener listener = {&WaylandSession::registryGlobal,
                                                  &WaylandSession::registryGlobalRemove};
    wl_registry_add_listener(globals_.registry, &listener, this);
    // The round trip runs registryGlobal for the globals announced at startup, on this thread and
    // before the reader exists. Events answering those binds, such as output modes, may still be
    // on their way when connect returns.
    if (wl_display_roundtrip(globals_.display) < 0) {
        cleanup();
        return false;
    }
    reader_ = std::make_unique<DisplayReader>(globals_.display);
    syncClients();
    return true;
}

// A client gets the seat's current repeat rate and delay here because it may be attached long
// after the seat announced them.
uint64_t WaylandSession::attach(WaylandClient* client) {
    const uint64_t id = client == nullptr ? 0 : registry_.add(client);
    if (client != nullptr) {
        client->key_repeat().setInfo(seat_.repeatRate(), seat_.repeatDelay());
    }
    syncClients();
    return id;
}

// The registry entry goes last: the text input and the data device still need the client, and its
// surface, that the id leads to.
void WaylandSession::detach(uint64_t clientId) {
    seat_.forget(clientId);
    if (WaylandClient* client = registry_.client(clientId)) {
        textInput_.detach(*client);
        dataDevice_.detach(clientId, client->surface());
    }
    registry_.erase(clientId);
}

void WaylandSession::bindSurface(uint64_t clientId, wl_surface* surface) {
    registry_.bind(clientId, surface);
}

// Clients work from copies, so this has to follow each change to globals_ or outputs_. Without it
// a client could go on using an output that has been destroyed.
void WaylandSession::syncClients() {
    registry_.forEach([this](uint64_t, WaylandClient& client) { client.receive(globals_, outputs_); });
}

// Globals may be announced in any order, so the data device and the text input are offered their
// chance to be created after each one, instead of once at a point where the seat might not be
// bound yet.
void WaylandSession::registryGlobal(void* data, wl_registry*, uint32_t name, const char* interface,
                                    uint32_t version) {
    if (data == nullptr) {
        return;
    }
    auto* session = static_cast<WaylandSession*>(data);
    waylandDebug() << "[wayland] Registry global: " << interface << " version " << version << "\n";
    session->bindGlobal(name, interface, version);
    session->dataDevice_.create();
    session->textInput_.create(session->globals_.seat);
    session->syncClients();
}

// Names that match no branch are ignored. A failed bind is at most logged, and the pointer in
// globals_ stays null, so users of an optional global have to check it.
void WaylandSession::bindGlobal(uint32_t name, const char* interface, uint32_t version) {
    wl_registry* registry = globals_.registry;
    const std::string which = interface;
    // Binding above the advertised version is a protocol error, and binding above the highest one
    // handled here could bring unexpected events. With upTo(8), a seat offered at 9 is bound at 8
    // and one offered at 5 is bound at 5.
    const auto upTo = [version](uint32_t most) { return std::min(version, most); };
    const auto failed = [](const std::string& what) {
        std::cerr << "Failed to bind " << what << std::endl;
    };
    if (which == "wl_compositor") {
        waylandDebug() << "[wayland] Binding wl_compositor...\n";
        globals_.compositor = bind<wl_compositor>(registry, name, &wl_compositor_interface, upTo(4));
        if (globals_.compositor == nullptr) {
            failed(which);
        }
    } else if (which == "ext_session_lock_manager_v1") {
        // The lock keeps its manager itself; it is not part of globals_, and cleanup releases it
        // through lock_.
        lock_.setManager(bind<ext_session_lock_manager_v1>(
            registry, name, &ext_session_lock_manager_v1_interface, 1));
    } else if (which == "wl_shm") {
        globals_.shm = bind<wl_shm>(registry, name, &wl_shm_interface, 1);
        waylandDebug() << "[wayland] Binding wl_shm...\n";
    } else if (which == "xdg_wm_base") {
        waylandDebug() << "[wayland] Binding xdg_wm_base...\n";
        globals_.wm_base = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, upTo(6));
        if (globals_.wm_base == nullptr) {
            failed(which);
        } else {
            xdg_wm_base_add_listener(globals_.wm_base, &wmBaseListener, this);
        }
    } else if (which == "zwlr_layer_shell_v1") {
        // Keyboard interactivity "on_demand" needs version 4.
        globals_.layer_shell =
            bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, upTo(4));
        waylandDebug() << "[wayland] Binding zwlr_layer_shell_v1...\n";
    } else if (which == "wl_seat") {
        globals_.seat = bind<wl_seat>(registry, name, &wl_seat_interface, upTo(8));
        waylandDebug() << "[wayland] Binding wl_seat...\n";
        if (globals_.seat != nullptr) {
            waylandDebug() << "[wayland] wl_seat version=" << wl_seat_get_version(globals_.seat) << "\n";
            // The listener is added in the same callback as the bind, before any event of the new
            // seat can be dispatched.
            seat_.listen(globals_.seat);
        }
    } else if (which == "wl_data_device_manager") {
        globals_.data_device_manager = bind<wl_data_device_manager>(
            registry, name, &wl_data_device_manager_interface, upTo(3));
        waylandDebug() << "[wayland] Binding wl_data_device_manager...\n";
    } else if (which == "zwp_text_input_manager_v3") {
        // The registry name is handed over as well, so that registryGlobalRemove can later ask
        // whether a vanished global was this manager.
        textInput_.bindManager(
            bind<zwp_text_input_manager_v3>(registry, name, &zwp_text_input_manager_v3_interface, 1),
            name);
    } else if (which == "wl_output") {
        bindOutput(name, upTo(3));
    } else if (which == "wp_fractional_scale_manager_v1") {
        waylandDebug() << "[wayland] Binding wp_fractional_scale_manager_v1...\n";
        globals_.fractional_scale_manager = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, upTo(1));
        if (globals_.fractional_scale_manager == nullptr) {
            failed(which);
        }
    } else if (which == "wp_viewporter") {
        waylandDebug() << "[wayland] Binding wp_viewporter...\n";
        globals_.viewporter = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, upTo(1));
        if (globals_.viewporter == nullptr) {
            failed(which);
        }
    } else if (which == "zwlr_screencopy_manager_v1") {
        waylandDebug() << "[wayland] Binding zwlr_screencopy_manager_v1...\n";
        globals_.screencopy_manager = bind<zwlr_screencopy_manager_v1>(
            registry, name, &zwlr_screencopy_manager_v1_interface, upTo(3));
        if (globals_.screencopy_manager == nullptr) {
            failed(which);
        }
    } else if (which == "zxdg_output_manager_v1") {
        waylandDebug() << "[wayland] Binding zxdg_output_manager_v1...\n";
        globals_.xdg_output_manager = bind<zxdg_output_manager_v1>(
            registry, name, &zxdg_output_manager_v1_interface, upTo(3));
        if (globals_.xdg_output_manager == nullptr) {
            failed(which);
        } else {
            // Outputs announced before this manager have no xdg_output yet; this catches them up.
            bindXdgOutputs();
        }
    }
}

// The numeric registry name is kept because a removal announces nothing else. It also gives the
// output its initial label: global 42 becomes "output_42".
void WaylandSession::bindOutput(uint32_t name, uint32_t version) {
    waylandDebug() << "[wayland] Binding wl_output...\n";
    auto* output = bind<wl_output>(globals_.registry, name, &wl_output_interface, version);
    if (output == nullptr) {
        std::cerr << "Failed to bind wl_output" << std::endl;
        return;
    }
    wl_output_add_listener(output, &OutputEvents::outputListener, this);
    WaylandOutputInfo info;
    info.global_name = name;
    info.output = output;
    info.name = "output_" + std::to_string(name);
    outputs_.push_back(info);
    bindXdgOutputs();
}

// Called both when an output appears and when the manager does, so the order of the two does not
// matter. The null check keeps an output from getting a second xdg_output on a later call.
void WaylandSession::bindXdgOutputs() {
    if (globals_.xdg_output_manager == nullptr) {
        return;
    }
    for (auto& info : outputs_) {
        if (info.xdg_output == nullptr) {
            info.xdg_output =
                zxdg_output_manager_v1_get_xdg_output(globals_.xdg_output_manager, info.output);
            zxdg_output_v1_add_listener(info.xdg_output, &OutputEvents::xdgOutputListener, this);
        }
    }
}

// A removal carries only a number, not a type. The text input is asked first, and what it does not
// claim is looked up among the outputs.
void WaylandSession::registryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* session = static_cast<WaylandSession*>(data);
    if (session != nullptr && !session->textInput_.removeGlobal(name)) {
        session->removeOutput(name);
    }
}

// A name that belongs to no output, for example that of another kind of global, changes nothing
// here beyond a repeated sync.
void WaylandSession::removeOutput(uint32_t name) {
    const auto found = std::find_if(outputs_.begin(), outputs_.end(),
                                    [name](const auto& info) { return info.global_name == name; });
    if (found != outputs_.end()) {
        // The pointer is copied because erase invalidates found. After destroyOutput it serves
        // only for comparison and must not be passed to libwayland.
        wl_output* gone = found->output;
        if (found->xdg_output != nullptr) {
            zxdg_output_v1_destroy(found->xdg_output);
        }
        // The lock lets go of the output while the proxy is still valid, so this has to come
        // before destroyOutput.
        lock_.releaseOutput(gone);
        destroyOutput(gone);
        outputs_.erase(found);
        registry_.forEach([this, gone](uint64_t, WaylandClient& client) {
            if (client.output() != gone) {
                return;
            }
            // A client with a lock surface is not moved to another output; it is left with none.
            // Other clients go to the first remaining output: with A and B present, losing A moves
            // its windows to B, and losing B as well leaves them null.
            const bool keepsNone = client.hasLockSurface() || outputs_.empty();
            client.setSelectedOutput(keepsNone ? nullptr : outputs_.front().output);
        });
    }
    syncClients();
}

// From version 3 the compositor forgets an output only when told: a bare
// local destroy would leave one object behind per hot-plug.
void WaylandSession::destroyOutput(wl_output* output) {
    if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION) {
        wl_output_release(output);
    } else {
        wl_output_destroy(output);
    }
}

int WaylandSession::pollTimeoutMs(std::optional<double> timeoutSeconds) {
    if (!timeoutSeconds) {
        return -1;
    }
    // Rounding up avoids a busy loop: 0.0004 s is 0.4 ms, which truncation would turn into a poll
    // that returns at once, again and again, until the deadline. It becomes 1 ms here. Negative
    // timeouts count as 0, and the cap is tested before the cast because converting an
    // out-of-range double to int is undefined.
    const double ms = std::ceil(std::max(0.0, *timeoutSeconds) * 1000.0);
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

std::optional<double> WaylandSession::untilKeyRepeat(std::optional<double> timeoutSeconds) const {
    // Client ids start at 1, so a focus of 0 finds no client and the timeout passes through
    // unchanged.
    const WaylandClient* client = registry_.client(seat_.keyboardFocus);
    const auto deadline = client == nullptr ? std::nullopt : client->key_repeat().deadline();
    if (!deadline) {
        return timeoutSeconds;
    }
    // An overdue repeat gives 0, which makes the wait return at once. With 30 ms left and a
    // timeout of 0.1 s the result is 0.03 s; without a timeout it is also 0.03 s.
    const double left = std::max(0.0, static_cast<double>(*deadline - clockNs()) / 1e9);
    return timeoutSeconds ? std::min(*timeoutSeconds, left) : left;
}

void WaylandSession::repeatKeys() {
    if (WaylandClient* client = registry_.client(seat_.keyboardFocus)) {
        client->update_keyboard_repeat();
    }
}

bool WaylandSession::waitForEvents(int wakeFd, std::optional<double> timeoutSeconds) {
    if (dataDevice_.dropTarget().transferPending()) {
        // The drop limit only ever shortens the wait: no timeout becomes 0.02 s, while 0.005 s
        // stays as it is.
        timeoutSeconds = std::min(timeoutSeconds.value_or(dropWaitSeconds), dropWaitSeconds);
    }
    const int timeoutMs = pollTimeoutMs(untilKeyRepeat(timeoutSeconds));
    // After a failed wait only the wake descriptor is watched: the failure
    // is reported once while the process winds down.
    if (globals_.display == nullptr || waitFailed_) {
        pollfd wake{wakeFd, POLLIN, 0};
        // A signal that interrupts the poll counts as an ordinary wake-up, not as an error.
        if (poll(&wake, 1, timeoutMs) < 0 && errno != EINTR) {
            throw std::runtime_error("Could not wait for main-loop work");
        }
        return false;
    }
    try {
        return waitOnDisplay(wakeFd, timeoutMs);
    } catch (const std::runtime_error&) {
        // Set before rethrowing so that the next call takes the branch above. Only cleanup lowers
        // it again.
        waitFailed_ = true;
        throw;
    }
}

// Needs the reader, which exists from the end of connect until cleanup. Failures are thrown before
// anything is dispatched, and events already queued are handled before the thread may sleep.
bool WaylandSession::waitOnDisplay(int wakeFd, int timeoutMs) {
    throwIfReaderFailed();
    if (!flushOutput()) {
        connectionLost("Wayland connection lost while flushing");
    }
    // What the reader read so far is queued by now: it is dispatched here,
    // and only later reads wake the wait.
    reader_->takeReady();
    const int dispatched = dispatchPending();
    if (dispatched < 0) {
        connectionLost("Wayland connection lost");
    }
    // Handlers that just ran may have left work for the main loop, so this returns instead of
    // polling; the poll could sleep through the whole timeout with that work waiting. A blocked
    // socket yields 0 and goes on to the poll, which watches for room.
    if (dispatched > 0) {
        return true;
    }
    return waitForInput(wakeFd, timeoutMs);
}

// The display is watched here as well as by the reader, and whichever
// thread wakes first reads: an event wakes the thread that dispatches it
// without a hop through the reader. Neither thread holds a prepared read
// while it waits, so neither waits for the other to be scheduled.
bool WaylandSession::waitForInput(int wakeFd, int timeoutMs) {
    // Past the backlog's bound the socket is left to fill until a dispatch.
    const short readEvents = reader_->backlogFull() ? 0 : POLLIN;
    // With events at 0 poll still reports errors and hang-ups, so a lost connection is noticed
    // even while the backlog is full.
    const short displayEvents = static_cast<short>(outputBlocked_ ? readEvents | POLLOUT : readEvents);
    // poll skips negative descriptors, which is how dispatchUntil waits without a wake descriptor,
    // by passing -1.
    pollfd fds[3] = {{reader_->readyDescriptor(), POLLIN, 0},
                     {wakeFd, POLLIN, 0},
                     {wl_display_get_fd(globals_.display), displayEvents, 0}};
    const int ready = poll(fds, 3, timeoutMs);
    if (ready < 0 && errno != EINTR) {
        throw std::runtime_error("Could not wait for Wayland input");
    }
    if (ready <= 0) {
        return false;
    }
    // Input is read before the hang-up check below, since a closing socket can report both at once
    // and may still hold the compositor's last events.
    const bool readable = (fds[2].revents & POLLIN) != 0;
    if (readable && !reader_->readHeld()) {
        connectionLost("Wayland connection lost while reading");
    }
    if ((fds[2].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        connectionLost("Wayland connection lost");
    }
    const bool unblocked = (fds[2].revents & POLLOUT) != 0;
    // A flush that fills the socket again still counts as success; outputBlocked_ then stays set
    // and the next wait polls for room once more.
    if (unblocked && !flushOutput()) {
        connectionLost("Wayland connection lost while flushing");
    }
    const bool arrived = (fds[0].revents & POLLIN) != 0;
    if (arrived) {
        reader_->takeReady();
        throwIfReaderFailed();
    }
    // The wake descriptor is deliberately absent: if it alone became readable the result is false,
    // as on a timeout, because no Wayland progress was made.
    return readable || arrived || unblocked;
}

void WaylandSession::throwIfReaderFailed() {
    switch (reader_->failure()) {
    case DisplayReader::Failure::none:
        return;
    case DisplayReader::Failure::lostWhileReading:
        // connectionLost does not return, so this case never falls into the next one.
        connectionLost("Wayland connection lost while reading");
    case DisplayReader::Failure::lost:
        break;
    }
    connectionLost("Wayland connection lost");
}

// A compositor that ends the connection for a fault of ours says which
// before it closes: that is read and shown (libwayland prints it) before
// the loss is reported.
void WaylandSession::connectionLost(const char* what) {
    reader_->readFinalWords();
    throw std::runtime_error(what);
}

// Only from an empty output buffer, so that what the dispatch writes is
// all the ledger has to count; held answers go first.
int WaylandSession::dispatchPending() {
    // A full socket passes this test, since flushOutput returns true for it; only a real failure
    // gives -1.
    if (!flushOutput()) {
        return -1;
    }
    if (!outputBlocked_) {
        requests_.sendHeld();
    }
    // Checked a second time because sending the held answers flushes through the same function and
    // may fill the socket again. The 0 returned here looks the same to callers as an empty queue.
    if (outputBlocked_) {
        return 0;
    }
    // Everything the reader counted so far is queued by now, and goes in
    // this dispatch.
    const std::size_t read = reader_ ? reader_->backlog() : 0;
    const int dispatched = wl_display_dispatch_pending(globals_.display);
    if (reader_) {
        // Only the amount noted before the dispatch is reported. The reader may have queued more
        // while handlers ran, and that has not necessarily been dispatched.
        reader_->dispatched(read);
    }
    releaseHeldMotion();
    return dispatched;
}

void WaylandSession::releaseHeldMotion() {
    // An input hook may close a window, and with it a client of the registry.
    std::vector<uint64_t> ids;
    // Ids are collected first and each is looked up again before use, so a client removed by an
    // earlier hook is skipped and the map is not changed while it is being walked.
    registry_.forEach([&ids](uint64_t id, WaylandClient&) { ids.push_back(id); });
    for (const uint64_t id : ids) {
        if (WaylandClient* client = registry_.client(id)) {
            client->release_held_motion();
        }
    }
}

bool WaylandSession::flushOutput() {
    wl_display* display = globals_.display;
    if (display == nullptr) {
        return true;
    }
    if (wl_display_flush(display) < 0) {
        // EAGAIN means the socket is full: the flag goes up and the result is true. Any other
        // error leaves the flag down and gives false, so the return value tells failure from
        // waiting. The requests are reported as emptied only after a complete flush.
        outputBlocked_ = errno == EAGAIN;
        return outputBlocked_;
    }
    outputBlocked_ = false;
    requests_.emptied();
    return true;
}

// Finishing a drop comes before the display check, so it is attempted even without a connection. A
// failed dispatch ends the pass quietly; pump itself does not raise the loss.
void WaylandSession::pump() {
    dataDevice_.dropTarget().finishTransfer();
    wl_display* display = globals_.display;
    if (display == nullptr) {
        return;
    }
    if (dispatchPending() < 0) {
        return;
    }
    // A queue found empty, with a prepared read that keeps the reader from
    // adding to it: nothing queued names a retired surface. Under a flood
    // the queue is seldom empty, and they wait for a quieter pass.
    if (!outputBlocked_ && wl_display_prepare_read(display) == 0) {
        retired_.release();
        // A prepared read must be either performed or cancelled. Left open, it would make another
        // thread's wl_display_read_events wait for this one.
        wl_display_cancel_read(display);
    }
    repeatKeys();
    // Sends what the handlers and the key repeat wrote, which would otherwise sit in the buffer
    // until the next wait.
    flushOutput();
}

// done() is tested before the deadline, so a condition that already holds succeeds even with a
// zero timeout. Handlers run inside this call, so callers must expect their state to change.
bool WaylandSession::dispatchUntil(const std::function<bool()>& done,
                                   std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    try {
        while (!done()) {
            // Rounded up so that a remainder of 0.3 ms still waits 1 ms; rounded down it would be
            // 0 and end the loop early.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (globals_.display == nullptr || waitFailed_ || left.count() <= 0 ||
                wl_display_get_error(globals_.display) != 0) {
                return false;
            }
            waitOnDisplay(-1, static_cast<int>(left.count()));
        }
    } catch (const std::runtime_error&) {
        // The loss becomes a plain false and waitFailed_ stays down, so the next waitForEvents
        // still goes to the display and can report it.
        return false;
    }
    // What the last dispatch answered goes out now, not with the next pump.
    return flushOutput();
}

void WaylandSession::cleanup() {
    if (cleanedUp_) {
        return;
    }
    // Raised before any client is called, so a nested cleanup returns at once instead of tearing
    // down twice.
    cleanedUp_ = true;
    waitFailed_ = false;
    outputBlocked_ = false;
    requests_.clear();
    // Input is cancelled for all clients before the first one releases its connection, so no
    // client handles the cancellation after its neighbours have begun to let go.
    registry_.forEach(
        [](uint64_t, WaylandClient& client) { client.cancel_input("connection-lost", "", "*"); });
    // Clients let go of their surfaces while the connection still exists.
    registry_.forEach([](uint64_t, WaylandClient& client) { client.releaseConnection(); });
    registry_.clear();
    // What the reader queued and nobody dispatched may hold objects the
    // compositor made for us (data offers), which libwayland frees only
    // through us: dispatched now, with no client left to hear them, they
    // reach their owners below, which destroy them.
    reader_.reset();
    if (globals_.display != nullptr) {
        dispatchPending();
    }
    // Everything from here to destroyGlobals owns proxies of this display, and they have to be
    // destroyed before it is disconnected. Retired surfaces wait until after the last dispatch
    // because a queued event could still name them.
    retired_.release();
    lock_.release();
    seat_.release();
    textInput_.release();
    dataDevice_.release();
    keyboard_.clear();
    cursor_.release();
    for (auto& info : outputs_) {
        if (info.xdg_output != nullptr) {
            zxdg_output_v1_destroy(info.xdg_output);
        }
        destroyOutput(info.output);
    }
    outputs_.clear();
    destroyGlobals();
}

// local frees only the client's side of a proxy, while withRequest also sends the protocol's
// destroy request. Both clear the pointer, so a proxy already released is skipped.
void WaylandSession::destroyGlobals() {
    const auto local = [](auto*& proxy) {
        if (proxy != nullptr) {
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
            proxy = nullptr;
        }
    };
    const auto withRequest = [](auto*& proxy, auto destroy) {
        if (proxy != nullptr) {
            destroy(proxy);
            proxy = nullptr;
        }
    };
    // The release request exists only from WL_SEAT_RELEASE_SINCE_VERSION on. Older seats fall
    // through to the local destroy, which does nothing after a release.
    if (globals_.seat != nullptr && wl_seat_get_version(globals_.seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
        wl_seat_release(globals_.seat);
        globals_.seat = nullptr;
    }
    local(globals_.seat);
    local(globals_.data_device_manager);
    withRequest(globals_.xdg_output_manager, zxdg_output_manager_v1_destroy);
    withRequest(globals_.screencopy_manager, zwlr_screencopy_manager_v1_destroy);
    withRequest(globals_.viewporter, wp_viewporter_destroy);
    withRequest(globals_.fractional_scale_manager, wp_fractional_scale_manager_v1_destroy);
    withRequest(globals_.wm_base, xdg_wm_base_destroy);
    local(globals_.layer_shell);
    local(globals_.shm);
    local(globals_.compositor);
    local(globals_.registry);
    if (globals_.display != nullptr) {
        wl_display_disconnect(globals_.display);
    }
    // Returns every pointer to its initial state; connect relies on the null display to know that
    // it must start over.
    globals_ = WaylandGlobals{};
}
