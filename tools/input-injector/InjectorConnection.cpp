/*
 * Opens a Wayland connection, binds the globals that input injection needs and reports connection
 * failures as exceptions. Construction takes two roundtrips: the first collects the globals
 * through the registry callbacks, the second brings in the names and sizes of the outputs built
 * from them. Proxies are held as raw pointers, so release() destroys them by hand, both from the
 * destructor and after a failed construction. Later traffic goes through roundtrip(), flush() and
 * dispatchUntil(), which leave the error text to checkConnection().
 */
#include "tools/input-injector/InjectorConnection.h"

#include "input-method-unstable-v2-client-protocol.h"
#include "tools/wayland-dispatch/WaylandDispatch.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace TeskTest {

namespace {

// create_virtual_pointer_with_output (maps absolute motion to one output)
// came with version 2.
constexpr uint32_t pointerManagerVersion = 2;
// Names of outputs came with xdg-output version 2.
constexpr uint32_t outputManagerVersion = 2;
// Limits a single wait in flush(), not the whole call: each time the socket takes some data the
// next wait starts afresh.
constexpr int flushTimeoutMs = 10000;

// The cast is unchecked, so Proxy must be the type that interface describes. The version must not
// exceed the announced one, or the compositor answers with a protocol error.
template <class Proxy>
Proxy* bind(wl_registry* registry, uint32_t name, const wl_interface& interface, uint32_t version) {
    return static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, version));
}

} // namespace

InjectorConnection::InjectorConnection(const std::string& displayName)
    : display_(wl_display_connect(displayName.empty() ? nullptr : displayName.c_str())) {
    if (!display_)
        throw std::runtime_error("cannot connect to the Wayland compositor: " +
                                 std::string(std::strerror(errno)));
    // C++ runs no destructor for an object whose constructor throws, so whatever has been bound by
    // then is released here.
    try {
        bindGlobals();
    } catch (...) {
        release();
        throw;
    }
}

InjectorConnection::~InjectorConnection() {
    release();
}

void InjectorConnection::bindGlobals() {
    // Static because libwayland keeps the pointer to the listener instead of copying it.
    static const wl_registry_listener listener = {
        .global = &InjectorConnection::onGlobal,
        .global_remove = &InjectorConnection::onGlobalRemove,
    };
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // The compositor announces its globals in answer to the registry request, so bindGlobal() has
    // seen all current ones when this returns.
    roundtrip();
    // Has to precede the loop, which passes outputManager_ on without a check.
    requireGlobals();
    // Globals come in no fixed order, so an output may be announced before the xdg-output manager;
    // wrapping them is put off until both are known.
    for (wl_output* output : boundOutputs_)
        outputs_.push_back(std::make_unique<InjectorOutput>(output, outputManager_));
    // Each InjectorOutput now destroys its own wl_output; pointers left here would be destroyed a
    // second time by release().
    boundOutputs_.clear();
    // Delivers the name and size events of the new xdg-outputs. Without it output() would compare
    // against empty names.
    roundtrip();
}

// Also cleans up after a failed construction, when some globals are missing.
void InjectorConnection::release() {
    outputs_.clear();
    // Has entries only when construction failed before the outputs were handed over.
    for (wl_output* output : boundOutputs_)
        wl_output_destroy(output);
    if (outputManager_)
        zxdg_output_manager_v1_destroy(outputManager_);
    if (inputMethodManager_)
        zwp_input_method_manager_v2_destroy(inputMethodManager_);
    if (keyboardManager_)
        zwp_virtual_keyboard_manager_v1_destroy(keyboardManager_);
    if (pointerManager_)
        zwlr_virtual_pointer_manager_v1_destroy(pointerManager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    // Comes last because destroying the proxies above still needs the display.
    wl_display_disconnect(display_);
}

void InjectorConnection::onGlobal(void* data, wl_registry*, uint32_t name, const char* interface,
                                  uint32_t version) {
    static_cast<InjectorConnection*>(data)->bindGlobal(name, interface, version);
}

// Does nothing but must exist: libwayland aborts when an event meets a null listener entry.
void InjectorConnection::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void InjectorConnection::bindGlobal(uint32_t name, const std::string& interface, uint32_t version) {
    // The first seat announced wins. A manager that is too old matches no branch and its pointer
    // stays null: a pointer manager at version 1 fails 1 >= 2, and requireGlobals() then reports
    // it as missing.
    if (interface == wl_seat_interface.name && !seat_)
        seat_ = bind<wl_seat>(registry_, name, wl_seat_interface, 1);
    else if (interface == zwlr_virtual_pointer_manager_v1_interface.name &&
             version >= pointerManagerVersion)
        pointerManager_ = bind<zwlr_virtual_pointer_manager_v1>(
            registry_, name, zwlr_virtual_pointer_manager_v1_interface, pointerManagerVersion);
    else if (interface == zwp_virtual_keyboard_manager_v1_interface.name)
        keyboardManager_ = bind<zwp_virtual_keyboard_manager_v1>(
            registry_, name, zwp_virtual_keyboard_manager_v1_interface, 1);
    else if (interface == zwp_input_method_manager_v2_interface.name)
        inputMethodManager_ = bind<zwp_input_method_manager_v2>(
            registry_, name, zwp_input_method_manager_v2_interface, 1);
    else if (interface == zxdg_output_manager_v1_interface.name && version >= outputManagerVersion)
        outputManager_ = bind<zxdg_output_manager_v1>(
            registry_, name, zxdg_output_manager_v1_interface, outputManagerVersion);
    else if (interface == wl_output_interface.name)
        // Only the xdg-output of each output is listened to; events of the
        // plain wl_output have no listener and are dropped by libwayland.
        boundOutputs_.push_back(bind<wl_output>(registry_, name, wl_output_interface, 1));
}

void InjectorConnection::requireGlobals() const {
    // Checked in this order, so the message names the first one missing. Outputs are left to
    // output(), which throws when there are none.
    const std::pair<const void*, const char*> required[] = {
        {seat_, "wl_seat"},
        {pointerManager_, "zwlr_virtual_pointer_manager_v1 (version 2)"},
        {keyboardManager_, "zwp_virtual_keyboard_manager_v1"},
        {inputMethodManager_, "zwp_input_method_manager_v2"},
        {outputManager_, "zxdg_output_manager_v1 (version 2)"},
    };
    for (const auto& [global, description] : required) {
        if (!global)
            throw std::runtime_error(std::string("the compositor offers no ") + description);
    }
}

const InjectorOutput& InjectorConnection::output(const std::string& name) const {
    for (const auto& output : outputs_) {
        // Outputs are kept in the order of their announcement, and the first match wins if names
        // repeat. The reference stays valid as long as the connection, since outputs_ does not
        // change after construction.
        if (name.empty() || output->name() == name)
            return *output;
    }
    throw std::runtime_error(name.empty() ? "the compositor has no output"
                                          : "the compositor has no output named " + name);
}

void InjectorConnection::roundtrip() {
    checkConnection(wl_display_roundtrip(display_));
}

void InjectorConnection::flush() {
    // A full socket buffer is no failure: wait until the compositor reads.
    // A compositor that stops reading altogether fails the call instead of
    // hanging it.
    int result = 0;
    // Any other error leaves the loop with -1 in result, which checkConnection() turns into an
    // exception.
    while ((result = wl_display_flush(display_)) < 0 && errno == EAGAIN) {
        pollfd descriptor = {.fd = wl_display_get_fd(display_), .events = POLLOUT, .revents = 0};
        // Only 0 means that the time ran out. If a signal interrupts poll it returns -1, and the
        // loop tries the flush again.
        if (poll(&descriptor, 1, flushTimeoutMs) == 0)
            throw std::runtime_error("the compositor stopped reading its connection");
    }
    checkConnection(result);
}

bool InjectorConnection::dispatchUntil(const std::function<bool()>& done,
                                       std::chrono::milliseconds timeout) {
    // Qualified because the member of the same name would hide the free function.
    const bool reached = TeskTest::dispatchUntil(display_, done, timeout);
    // Without a display error, false is passed on as a plain timeout; with one, waiting longer
    // could not help, so this throws.
    if (!reached && wl_display_get_error(display_) != 0)
        checkConnection(-1);
    return reached;
}

void InjectorConnection::checkConnection(int result) const {
    if (result >= 0)
        return;
    // Zero means that libwayland recorded no fatal error, and errno of the failed call has to
    // explain it.
    const int error = wl_display_get_error(display_);
    std::string reason = std::strerror(error ? error : errno);
    // The compositor rejected a request. Code 2 on a wl_seat, for instance, reads "protocol error
    // 2 on wl_seat"; the interface may be null when libwayland cannot tell the object.
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        const uint32_t code = wl_display_get_protocol_error(display_, &interface, nullptr);
        reason = "protocol error " + std::to_string(code) + " on " +
                 (interface ? interface->name : "an unknown object");
    }
    throw std::runtime_error("the connection to the compositor failed: " + reason);
}

} // namespace TeskTest
