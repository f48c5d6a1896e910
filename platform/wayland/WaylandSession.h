#pragma once

#include "app/SteadyClock.h"
#include "platform/wayland/DataDevice.h"
#include "platform/wayland/DisplayReader.h"
#include "platform/wayland/OutgoingRequests.h"
#include "platform/wayland/RetiredProxies.h"
#include "platform/wayland/SessionLock.h"
#include "platform/wayland/TextInput.h"
#include "platform/wayland/WaylandCursor.h"
#include "platform/wayland/WaylandGlobals.h"
#include "platform/wayland/WaylandOutputInfo.h"
#include "platform/wayland/WaylandSeat.h"
#include "platform/wayland/WaylandSessionRegistry.h"
#include "app/XkbKeyboard.h"

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class WaylandClient;
struct wl_output;
struct wl_registry;
struct wl_surface;

// The process's one connection to the Wayland compositor: the globals, the
// outputs, the session lock, the window clients, and the event pump that
// the main loop drives (waitForEvents blocks, pump dispatches). A reader
// thread takes events off the socket into the queue, however busy the main
// thread is; the idle wait reads them as well. Everything else, and every
// dispatch, is on the main thread.
//
// Requests are flushed once per pump and per wait, not one by one. When the
// socket takes no more, nothing is dispatched and no window presents until
// it does (the wait watches for it): libwayland fails the connection when a
// request is written into its full output buffer. What a dispatch writes
// goes through requests(), which holds answers that do not fit.
class WaylandSession {
public:
    WaylandSession() = default;
    ~WaylandSession();
    WaylandSession(const WaylandSession&) = delete;
    WaylandSession& operator=(const WaylandSession&) = delete;

    // Connects to the environment's display and binds its globals; true at
    // once when already connected.
    bool connect();
    // Registers a client and hands it the globals; 0 for a null client.
    uint64_t attach(WaylandClient* client);
    void detach(uint64_t clientId);
    void bindSurface(uint64_t clientId, wl_surface* surface);
    // Destroys a window's surface; its proxy is freed by a later pump or the
    // cleanup, once no queued event can name it.
    void retireSurface(wl_surface* surface) { retired_.retire(surface); }
    // Copies the globals and the output list into every client.
    void syncClients();
    // Blocks until Wayland events were read, the wake descriptor is
    // readable, or the timeout passed (none: no limit); true when Wayland
    // events arrived. Events are only queued here; pump dispatches them.
    // Throws std::runtime_error when the connection is lost, once: later
    // waits watch only the wake descriptor.
    bool waitForEvents(int wakeFd, std::optional<double> timeoutSeconds);
    // Dispatches what has arrived, without blocking.
    void pump();
    // Sends what the connection holds; false when the connection failed.
    // A socket that takes no more is not a failure: it is blocked until the
    // wait sees it writable.
    bool flushOutput();
    // The socket took no more at the last flush.
    bool outputBlocked() const { return outputBlocked_; }
    // Every request written while events are dispatched is counted here.
    OutgoingRequests& requests() { return requests_; }
    // Dispatches until done() holds, for at most timeout; false on time-out
    // or a broken connection. Waits as the idle wait does, asleep while the
    // socket takes nothing.
    bool dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Tears the connection down; a later connect starts over.
    void cleanup();

    const WaylandGlobals& globals() const { return globals_; }
    const std::vector<WaylandOutputInfo>& outputs() const { return outputs_; }
    const WaylandSessionRegistry& registry() const { return registry_; }
    SessionLock& sessionLock() { return lock_; }
    WaylandSeat& seat() { return seat_; }
    const WaylandSeat& seat() const { return seat_; }
    DataDevice& dataDevice() { return dataDevice_; }
    TextInput& textInput() { return textInput_; }
    WaylandCursor& cursor() { return cursor_; }
    XkbKeyboard& keyboardState() { return keyboard_; }
    const XkbKeyboard& keyboardState() const { return keyboard_; }
    // Steady nanoseconds: the clock of key repeat; tests may replace it.
    int64_t clockNs() const { return clock_(); }
    void setClock(std::function<int64_t()> clock) { clock_ = std::move(clock); }
    // The serial of the latest pointer, touch or key input; 0 before any.
    uint32_t lastInputSerial() const { return seat_.serials().lastInput(); }

    // The poll timeout for a wait: seconds rounded up to milliseconds,
    // capped to int; -1 (no limit) for none.
    static int pollTimeoutMs(std::optional<double> timeoutSeconds);
    // While a drop is being read the wait is this short, so that the drop
    // is delivered promptly.
    static constexpr double dropWaitSeconds = 0.02;

private:
    friend class OutputEvents;

    static void registryGlobal(void* data, wl_registry* registry, uint32_t name,
                               const char* interface, uint32_t version);
    static void registryGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    void bindGlobal(uint32_t name, const char* interface, uint32_t version);
    void bindOutput(uint32_t name, uint32_t version);
    void bindXdgOutputs();
    void removeOutput(uint32_t name);
    bool waitOnDisplay(int wakeFd, int timeoutMs);
    // Waits for the socket (to read it, or for room to write), the reader
    // or the wake descriptor.
    bool waitForInput(int wakeFd, int timeoutMs);
    // Writes what was held for the socket and dispatches the default queue,
    // unless the socket is blocked; the number dispatched, or -1 when the
    // connection failed.
    int dispatchPending();
    // A dispatch pass ended: the moves held back go out.
    void releaseHeldMotion();
    void throwIfReaderFailed();
    [[noreturn]] void connectionLost(const char* what);
    void destroyOutput(wl_output* output);
    // The wait's timeout, shortened to the focused window's next key repeat.
    std::optional<double> untilKeyRepeat(std::optional<double> timeoutSeconds) const;
    void repeatKeys();
    void destroyGlobals();

    WaylandGlobals globals_;
    SessionLock lock_;
    RetiredProxies retired_;
    std::vector<WaylandOutputInfo> outputs_;
    WaylandSessionRegistry registry_;
    WaylandSeat seat_{*this};
    DataDevice dataDevice_{*this};
    TextInput textInput_{*this};
    XkbKeyboard keyboard_;
    WaylandCursor cursor_;
    std::function<int64_t()> clock_ = &Vorel::steadyNowNs;
    std::unique_ptr<DisplayReader> reader_;
    bool outputBlocked_ = false;
    OutgoingRequests requests_{[this] { return flushOutput() && !outputBlocked_; }};
    bool cleanedUp_ = false;
    // A wait threw (the connection was lost); later waits leave the display alone.
    bool waitFailed_ = false;
};
