/*
 * Gives a client's surface the xdg-toplevel role and answers the compositor's events for it.
 * initialize connects, picks an output and a size, creates the surface and its role, and waits for
 * the compositor's verdict. Afterwards sizes arrive in two steps: toplevelConfigure records the
 * proposed size, then surfaceConfigure closes the batch and has answer acknowledge it and tell the
 * window. The state lives in the client, which the listeners get as their user data, so it has to
 * outlive the events of the xdg objects.
 */
#include "platform/wayland/ToplevelRole.h"

#include "platform/wayland/ProtocolText.h"
#include "platform/wayland/SurfaceSizeLimit.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandDebug.h"
#include "platform/wayland/WaylandSession.h"

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstddef>
#include <iostream>

namespace {

const char* missingToplevelGlobals(const WaylandGlobals& globals) {
    if (globals.compositor == nullptr && globals.wm_base == nullptr) {
        return "Compositor does not support wl_compositor and xdg_wm_base";
    }
    if (globals.compositor == nullptr) {
        return "Compositor does not support wl_compositor";
    }
    return globals.wm_base == nullptr ? "Compositor does not support xdg_wm_base" : nullptr;
}

} // namespace

bool ToplevelRole::initialize(WaylandClient& client, int width, int height, const std::string& title,
                              const std::string& appId, const std::string& display) {
    client.location_ = "xdg-window";
    client.displayName_ = display;
    if (!client.connectSession()) {
        return false;
    }
    if (const char* missing = missingToplevelGlobals(client.globals_)) {
        std::cerr << "Required Wayland interfaces not available (need wl_compositor and xdg_wm_base)"
                  << std::endl;
        client.lastError_ = missing;
        return false;
    }
    client.roundtrip();
    if (!display.empty()) {
        // A toplevel goes where the compositor puts it when the name is unknown.
        client.select_display(display);
        client.roundtrip();
    } else if (client.output_ == nullptr && !client.outputs_.empty()) {
        // Without a requested display an output already set is kept, and the first known one is
        // the fallback.
        client.output_ = client.outputs_.front().output;
    }
    chooseSize(client, width, height);
    if (!client.createSurface()) {
        std::cerr << "Failed to create wl_surface" << std::endl;
        client.lastError_ = "Failed to create wl_surface";
        return false;
    }
    client.createFractionalScale("[wayland] Created fractional scale object for xdg surface");
    if (!createRole(client, title, appId)) {
        return false;
    }
    // Protocol errors arrive asynchronously, so a bad request in the role's setup shows up only
    // after the compositor has worked through it.
    if (!client.roundtrip() || wl_display_get_error(client.globals_.display) != 0) {
        std::cerr << "Wayland protocol error during xdg init" << std::endl;
        client.lastError_ = "Wayland protocol error during xdg init";
        return false;
    }
    waylandDebug() << "[wayland] Initialized xdg-toplevel window\n";
    return true;
}

// Compositors configure 0 x 0 ("the client chooses") until they have a
// reason to pick a size, so the window needs one of its own from the start.
void ToplevelRole::chooseSize(WaylandClient& client, int width, int height) {
    // A request of 5000 x 0 with one 1920 x 1080 output becomes 1920 wide, with the default height
    // cut to 1080 at most.
    const SurfaceSizeLimit limit = SurfaceSizeLimit::largest(client.outputs_);
    client.width_ = limit.fitWidth(width > 0 ? width : defaultWidth);
    client.height_ = limit.fitHeight(height > 0 ? height : defaultHeight);
}

bool ToplevelRole::createRole(WaylandClient& client, const std::string& title, const std::string& appId) {
    client.xdgSurface_ = xdg_wm_base_get_xdg_surface(client.globals_.wm_base, client.surface_);
    if (client.xdgSurface_ == nullptr) {
        std::cerr << "Failed to create xdg_surface" << std::endl;
        return false;
    }
    static const xdg_surface_listener surfaceListener = {&ToplevelRole::surfaceConfigure};
    // Listeners are added before the commit at the end, which makes the compositor send the first
    // configure.
    xdg_surface_add_listener(client.xdgSurface_, &surfaceListener, &client);
    client.xdgToplevel_ = xdg_surface_get_toplevel(client.xdgSurface_);
    if (client.xdgToplevel_ == nullptr) {
        std::cerr << "Failed to create xdg_toplevel" << std::endl;
        return false;
    }
    // libwayland aborts on an event whose handler is null, so the two events ignored here still
    // need their empty functions.
    static const xdg_toplevel_listener toplevelListener = {
        &ToplevelRole::toplevelConfigure, &ToplevelRole::close, &ToplevelRole::configureBounds,
        &ToplevelRole::wmCapabilities};
    xdg_toplevel_add_listener(client.xdgToplevel_, &toplevelListener, &client);
    if (!appId.empty()) {
        xdg_toplevel_set_app_id(client.xdgToplevel_, ProtocolText::forRequest(appId, "app id").c_str());
    }
    if (!title.empty()) {
        xdg_toplevel_set_title(client.xdgToplevel_, ProtocolText::forRequest(title, "title").c_str());
    }
    if (!client.pointerEvents_) {
        waylandDebug() << "[wayland] Pointer events DISABLED for xdg-window\n";
    }
    client.sendInputRegion(client.pointerEvents_);
    // xdg-shell wants this first commit without a buffer; content may follow once the first
    // configure is acknowledged.
    wl_surface_commit(client.surface_);
    return true;
}

void ToplevelRole::toplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto& client = *static_cast<WaylandClient*>(data);
    client.configured_ = false;
    // A zero leaves that axis to the client: 0 x 700 on an 800 x 600 window gives 800 x 700.
    if (width > 0) {
        client.width_ = width;
    }
    if (height > 0) {
        client.height_ = height;
    }
}

// A burst of configures (an interactive resize) is answered one by one
// while the output buffer takes the answers, and by one answer to the
// latest once it takes no more; that answer goes when the socket drains,
// and only then is the window drawn at the new size.
void ToplevelRole::surfaceConfigure(void* data, xdg_surface*, uint32_t serial) {
    auto& client = *static_cast<WaylandClient*>(data);
    // Counts the ack, the viewport and the opaque region that answer sends; a request added there
    // belongs in this sum too.
    const std::size_t bytes =
        OutgoingRequests::wireSize(xdg_surface_interface, XDG_SURFACE_ACK_CONFIGURE) +
        client.viewportBytes() + client.opaqueRegionBytes();
    // serial is captured by value because the answer may run after this handler has returned.
    client.answerConfigure(bytes, [&client, serial] { answer(client, serial); });
}

void ToplevelRole::answer(WaylandClient& client, uint32_t serial) {
    // The ack goes ahead of the hook, since a commit drawn for the new size has to follow it.
    xdg_surface_ack_configure(client.xdgSurface_, serial);
    client.update_viewport();
    if (client.forceOpaque_) {
        client.apply_opaque_region();
    }
    client.acknowledged();
    if (client.on_configure && client.width_ > 0 && client.height_ > 0) {
        client.on_configure(client.width_, client.height_);
    }
}

void ToplevelRole::close(void* data, xdg_toplevel*) {
    auto& client = *static_cast<WaylandClient*>(data);
    waylandDebug() << "[wayland] xdg_toplevel close requested by compositor\n";
    // Closing is the window's decision: without a hook nothing happens.
    if (client.on_close) {
        client.on_close();
    }
}

void ToplevelRole::configureBounds(void*, xdg_toplevel*, int32_t, int32_t) {}

void ToplevelRole::wmCapabilities(void*, xdg_toplevel*, wl_array*) {}

bool ToplevelRole::startInteractive(WaylandClient& client, std::optional<uint32_t> resizeEdges) {
    // The compositor wants the serial of a user action; 0 stands for none, and then no move or
    // resize is started.
    const uint32_t serial = client.session_ ? client.session_->lastInputSerial() : 0;
    if (client.xdgToplevel_ == nullptr || client.globals_.seat == nullptr || serial == 0) {
        return false;
    }
    // No edges means a move. The true returned below says the request was made, not that the
    // compositor follows it.
    if (resizeEdges) {
        xdg_toplevel_resize(client.xdgToplevel_, client.globals_.seat, serial, *resizeEdges);
    } else {
        xdg_toplevel_move(client.xdgToplevel_, client.globals_.seat, serial);
    }
    client.flush();
    return true;
}
