/*
 * Owns one window's surface and role objects on a session that several windows may share, and
 * connects them to the hooks that draw and handle input. A role initialiser connects, creates the
 * surface and waits for a configure; acknowledging it sets configured_, and presenting a frame
 * then clears awaitingNextFrame_. Until both have happened, state changes are only staged and go
 * out with the next frame's commit. Input comes from the session's listeners, is grouped into
 * frames and then flushed. Teardown goes through cleanup(), which first cancels input and then
 * releases the protocol objects in dependency order.
 */
#include "platform/wayland/WaylandClient.h"

#include "platform/wayland/LayerSurfaceRole.h"
#include "platform/wayland/LockSurfaceRole.h"
#include "platform/wayland/OutputDirectory.h"
#include "platform/wayland/ProtocolText.h"
#include "platform/wayland/ScreencopyCapture.h"
#include "platform/wayland/SurfaceScale.h"
#include "platform/wayland/SurfaceSizeLimit.h"
#include "app/TextInputStateCheck.h"
#include "platform/wayland/ToplevelRole.h"
#include "platform/wayland/WaylandCursor.h"
#include "platform/wayland/WaylandDebug.h"
#include "platform/wayland/WaylandSession.h"

#include "ext-session-lock-v1-client-protocol.h"
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "platform/wayland/LayerShellProtocol.h"
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <utility>

namespace {

// Shared by all clients in the process: once one of them finds theming unusable, it is off for the
// others too.
std::atomic<bool> cursorTheming{true};

// Takes the pointer by reference and nulls it, so teardown paths that overlap, such as
// unmapForReuse() followed by releaseConnection(), destroy each proxy once.
template <typename Proxy, typename Destroy>
void destroyWith(Proxy*& proxy, Destroy destroy) {
    if (proxy != nullptr) {
        destroy(proxy);
        proxy = nullptr;
    }
}

} // namespace

void WaylandClient::setCursorThemingEnabled(bool enabled) {
    cursorTheming = enabled;
    if (!enabled) {
        waylandDebug() << "[wayland] cursor: theming disabled via CLI flag\n";
    }
}

bool WaylandClient::cursorThemingEnabled() {
    return cursorTheming;
}

// Without a session to share, the client makes its own. The id from attach() is how the registry
// finds this client; 0 means it is not attached.
WaylandClient::WaylandClient(std::shared_ptr<WaylandSession> session)
    : session_(session ? std::move(session) : std::make_shared<WaylandSession>()) {
    clientId_ = session_->attach(this);
}

WaylandClient::WaylandClient() : WaylandClient(nullptr) {}

WaylandClient::~WaylandClient() {
    cleanup();
}

void WaylandClient::cleanup() {
    if (cleanedUp_) {
        return;
    }
    // Set before anything else, because the cancel below can run handlers that close the window,
    // and a nested call must return at once.
    cleanedUp_ = true;
    // Cancelled while the client is still attached and its surface exists, so handlers see a whole
    // window.
    cancel_input("window-closed", "", "*");
    repeat_.stop();
    if (session_ && clientId_ != 0) {
        session_->detach(clientId_);
    }
    releaseConnection();
    // Dropped last, since releaseConnection() still needs the session to forget requests and
    // retire surfaces.
    session_.reset();
}

WaylandClient::SurfaceRole WaylandClient::surface_role() const {
    if (xdgSurface_ != nullptr) {
        return SurfaceRole::Toplevel;
    }
    if (layerSurface_ != nullptr) {
        return SurfaceRole::Layer;
    }
    return lockSurface_ != nullptr ? SurfaceRole::Lock : SurfaceRole::None;
}

// Lock surfaces are left out: only a toplevel or layer surface can be handed to another window.
bool WaylandClient::surface_reusable() const {
    const SurfaceRole role = surface_role();
    return !cleanedUp_ && session_ && (role == SurfaceRole::Toplevel || role == SurfaceRole::Layer);
}

// Ends this client either way. On success the caller takes over the returned wl_surface; on null
// there is nothing to take, and the surface was released with the rest.
wl_surface* WaylandClient::release_reusable_surface() {
    if (!surface_reusable()) {
        cleanup();
        return nullptr;
    }
    wl_surface* kept = surface_;
    unmapForReuse();
    // Must be set before cleanup(), or releaseConnection() would retire the surface being handed
    // over.
    surfaceKept_ = true;
    cleanup();
    return kept;
}

// Committed while the role object still holds the surface, so that the
// commit only unmaps it (which both roles allow); the state of the viewport
// and the scale object goes with that commit too. Events still on their way
// about the surface find no client.
void WaylandClient::unmapForReuse() {
    destroyWith(fractionalScaleObject_, wp_fractional_scale_v1_destroy);
    destroyWith(viewport_, wp_viewport_destroy);
    // A null buffer unmaps the surface. The requests after it restore a new surface's defaults, so
    // the next window does not inherit this one's scale or regions.
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_set_buffer_scale(surface_, 1);
    wl_surface_set_opaque_region(surface_, nullptr);
    wl_surface_set_input_region(surface_, nullptr);
    wl_surface_commit(surface_);
    wl_surface_set_user_data(surface_, nullptr);
}

// Destroys children before parents: scale object and viewport, then the role, then the wl_surface.
// xdg-shell requires the toplevel to go before its xdg_surface, and the role object before the
// surface it was made for.
void WaylandClient::releaseConnection() {
    if (session_) {
        // Waiting requests hold callbacks that capture this client, so they are dropped before its
        // members are torn down.
        session_->requests().forget(this);
    }
    // Destroying the callback keeps a late done event from reaching frameDone() with a dead
    // client.
    destroyWith(frameCallback_, wl_callback_destroy);
    clientId_ = 0;
    destroyWith(fractionalScaleObject_, wp_fractional_scale_v1_destroy);
    destroyWith(viewport_, wp_viewport_destroy);
    destroyWith(xdgToplevel_, xdg_toplevel_destroy);
    destroyWith(xdgSurface_, xdg_surface_destroy);
    if (lockSurface_ != nullptr && session_) {
        session_->sessionLock().releaseOutput(output_);
    }
    destroyWith(lockSurface_, ext_session_lock_surface_v1_destroy);
    destroyWith(layerSurface_, zwlr_layer_surface_v1_destroy);
    // An adopted surface is still here if createSurface() never took it over. A kept surface is
    // skipped, as it now belongs to the caller of release_reusable_surface().
    for (wl_surface* owned : {surfaceKept_ ? nullptr : surface_, adoptedSurface_}) {
        if (owned != nullptr && session_) {
            session_->retireSurface(owned);
        }
    }
    surface_ = nullptr;
    adoptedSurface_ = nullptr;
    globals_ = WaylandGlobals{};
    output_ = nullptr;
    outputs_.clear();
}

void WaylandClient::receive(const WaylandGlobals& globals, const std::vector<OutputInfo>& outputs) {
    globals_ = globals;
    outputs_ = outputs;
    // A removed output's handle may come back for a new one.
    std::erase_if(enteredOutputs_, [&](wl_output* entered) {
        return std::none_of(outputs_.begin(), outputs_.end(),
                            [entered](const OutputInfo& info) { return info.output == entered; });
    });
}

void WaylandClient::setOutputSize(int width, int height) {
    outputWidth_ = width;
    outputHeight_ = height;
}

void WaylandClient::setOutputLogicalPosition(int x, int y) {
    outputLogicalX_ = x;
    outputLogicalY_ = y;
}

bool WaylandClient::initialize_headless() {
    if (session_ && session_->connect()) {
        return true;
    }
    lastError_ = "Failed to connect to Wayland display";
    return false;
}

wl_display* WaylandClient::get_display() const {
    return session_ ? session_->globals().display : nullptr;
}

// Blocks in dispatch until the connection fails, so -1 is the only result, also when there is no
// display.
int WaylandClient::run() {
    wl_display* display = get_display();
    while (display != nullptr && wl_display_dispatch(display) >= 0) {
    }
    return -1;
}

void WaylandClient::pump() {
    if (session_) {
        session_->pump();
    }
}

bool WaylandClient::initialize_with_location(const std::string& location, int marginX, int marginY,
                                             int width, int height, const std::string& anchor,
                                             const std::string& keyboardInteractivity,
                                             bool pointerEvents, const std::string& display,
                                             int exclusiveZone, const std::string& nameSpace) {
    return LayerSurfaceRole::initialize(*this, {location, marginX, marginY, width, height, anchor,
                                                keyboardInteractivity, pointerEvents, display,
                                                exclusiveZone, nameSpace});
}

bool WaylandClient::initialize() {
    return initialize_with_location("top", 0, 0, 0, 0, "top-left", "none", true, "");
}

bool WaylandClient::initialize_xdg_window(int width, int height, const std::string& title,
                                          const std::string& appId, const std::string& display) {
    return ToplevelRole::initialize(*this, width, height, title, appId, display);
}

bool WaylandClient::initialize_lock_surface(const std::string& display) {
    return LockSurfaceRole::initialize(*this, display);
}

bool WaylandClient::connectSession() {
    if (session_ && session_->connect()) {
        return true;
    }
    std::cerr << "Failed to connect to Wayland display" << std::endl;
    lastError_ = "Failed to connect to Wayland display";
    return false;
}

// Every role initialiser made a round trip after the adopted surface was
// unmapped: the events of its earlier window were dispatched before it is
// bound to this one.
bool WaylandClient::createSurface() {
    if (adoptedSurface_ != nullptr) {
        surface_ = std::exchange(adoptedSurface_, nullptr);
        // A proxy takes a listener only once, and this surface got its own when it was first
        // created. Replacing the user data is enough to send its events to this client.
        wl_surface_set_user_data(surface_, this);
    } else {
        surface_ = wl_compositor_create_surface(globals_.compositor);
        if (surface_ == nullptr) {
            return false;
        }
        wl_surface_add_listener(surface_, &SurfaceScale::surfaceListener, this);
    }
    // Lets the registry map the surface in an input event back to this client.
    session_->bindSurface(clientId_, surface_);
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    if (globals_.viewporter != nullptr) {
        viewport_ = wp_viewporter_get_viewport(globals_.viewporter, surface_);
        update_viewport();
    }
    return true;
}

// The protocol allows one scale object per surface, so a repeated call returns early.
void WaylandClient::createFractionalScale(const char* debugLine) {
    if (globals_.fractional_scale_manager == nullptr || fractionalScaleObject_ != nullptr ||
        surface_ == nullptr) {
        return;
    }
    fractionalScaleObject_ = wp_fractional_scale_manager_v1_get_fractional_scale(
        globals_.fractional_scale_manager, surface_);
    wp_fractional_scale_v1_add_listener(fractionalScaleObject_, &SurfaceScale::listener, this);
    if (debugLine != nullptr) {
        waylandDebug() << debugLine << "\n";
    }
}

// Holds back bare commits until a frame is drawn for the new configure; otherwise the acknowledged
// state would be applied with the old buffer.
void WaylandClient::acknowledged() {
    configured_ = true;
    awaitingNextFrame_ = true;
}

void WaylandClient::answerConfigure(std::size_t bytes, std::function<void()> answer) {
    if (!session_) {
        answer();
        return;
    }
    // When the request has to wait for room in the socket, configured_ is cleared so that
    // presentable() stays false and commit_surface_state() holds back until the answer has run.
    if (!session_->requests().send({this, OutgoingRequests::configure}, bytes, std::move(answer))) {
        configured_ = false;
    }
}

bool WaylandClient::presentable() const {
    return configured_ && (!session_ || !session_->outputBlocked());
}

std::size_t WaylandClient::viewportBytes() const {
    return viewport_ == nullptr ? 0
                                : OutgoingRequests::wireSize(wp_viewport_interface,
                                                             WP_VIEWPORT_SET_DESTINATION);
}

// Counts the four requests of apply_opaque_region() and has to change with it. In the wire format
// they take 12 + 24 + 12 + 8 = 56 bytes.
std::size_t WaylandClient::opaqueRegionBytes() const {
    if (!forceOpaque_) {
        return 0;
    }
    return OutgoingRequests::wireSize(wl_compositor_interface, WL_COMPOSITOR_CREATE_REGION) +
           OutgoingRequests::wireSize(wl_region_interface, WL_REGION_ADD) +
           OutgoingRequests::wireSize(wl_surface_interface, WL_SURFACE_SET_OPAQUE_REGION) +
           OutgoingRequests::wireSize(wl_region_interface, WL_REGION_DESTROY);
}

// Covers what handle_scale_change() itself sends: buffer scale, viewport and opaque region. With a
// viewport and forced opacity that is 12 + 16 + 56 = 84 bytes in the wire format.
std::size_t WaylandClient::scaleChangeBytes() const {
    return OutgoingRequests::wireSize(wl_surface_interface, WL_SURFACE_SET_BUFFER_SCALE) +
           viewportBytes() + opaqueRegionBytes();
}

// A null region means the whole surface takes input, while an empty region means none of it does
// and events pass to what lies below. The compositor copies the region, so it can be destroyed
// right after it is set.
void WaylandClient::sendInputRegion(bool pointerEvents) {
    if (pointerEvents) {
        wl_surface_set_input_region(surface_, nullptr);
        return;
    }
    wl_region* empty = wl_compositor_create_region(globals_.compositor);
    wl_surface_set_input_region(surface_, empty);
    wl_region_destroy(empty);
}

// The result points into outputs_ and is valid only until receive() or releaseConnection() changes
// that list. It is null while no output is selected.
const WaylandClient::OutputInfo* WaylandClient::selectedOutputInfo() const {
    for (const auto& info : outputs_) {
        if (info.output == output_ && output_ != nullptr) {
            return &info;
        }
    }
    return nullptr;
}

bool WaylandClient::hasRole() const {
    return layerSurface_ != nullptr || xdgSurface_ != nullptr || lockSurface_ != nullptr;
}

void WaylandClient::flush() {
    if (globals_.display != nullptr) {
        wl_display_flush(globals_.display);
    }
}

// Dispatches events while it waits, so listeners and hooks can run, and change this client, before
// it returns.
bool WaylandClient::roundtrip() {
    return globals_.display != nullptr && wl_display_roundtrip(globals_.display) >= 0;
}

// --- Surface changes -------------------------------------------------------

void WaylandClient::commit_surface_state() {
    if (surface_ == nullptr) {
        return;
    }
    // With a role, a bare commit is allowed only once a frame has been shown, the configure is
    // acknowledged and no new frame is due. Otherwise the staged state stays pending on the
    // surface and is applied by the next frame's commit.
    if (hasRole() && (!framePresented_ || !configured_ || awaitingNextFrame_)) {
        return;
    }
    wl_surface_commit(surface_);
    flush();
}

void WaylandClient::frame_presented() {
    framePresented_ = true;
    awaitingNextFrame_ = false;
}

bool WaylandClient::accepts_size(int width, int height) const {
    if (layerSurface_ != nullptr) {
        return LayerSurfaceRole::acceptsSize(*this, width, height);
    }
    return xdgToplevel_ != nullptr && width > 0 && height > 0;
}

bool WaylandClient::request_resize(int width, int height) {
    if (!accepts_size(width, height)) {
        return false;
    }
    if (layerSurface_ != nullptr) {
        LayerSurfaceRole::resize(*this, width, height);
    } else {
        // The size is limited by the known outputs, so width_ and height_ can end up smaller than
        // requested although the call returns true.
        const SurfaceSizeLimit limit = SurfaceSizeLimit::largest(outputs_);
        width_ = limit.fitWidth(width);
        height_ = limit.fitHeight(height);
        update_viewport();
        // The new viewport size must arrive with a buffer drawn for it; committed alone, it would
        // stretch the old content.
        awaitingNextFrame_ = true;
    }
    return true;
}

void WaylandClient::request_frame() {
    // At most one callback is outstanding, so repeated requests before a commit lead to one
    // on_frame_done.
    if (surface_ == nullptr || frameCallback_ != nullptr) {
        return;
    }
    frameCallback_ = wl_surface_frame(surface_);
    if (session_) {
        // Asked for by the configure hook, inside a dispatch.
        session_->requests().wrote(OutgoingRequests::wireSize(wl_surface_interface, WL_SURFACE_FRAME));
    }
    static const wl_callback_listener listener = {&WaylandClient::frameDone};
    wl_callback_add_listener(frameCallback_, &listener, this);
}

void WaylandClient::frameDone(void* data, wl_callback* callback, uint32_t) {
    auto* client = static_cast<WaylandClient*>(data);
    wl_callback_destroy(callback);
    // Cleared before the hook runs, so that the hook can call request_frame() for the next frame.
    if (client->frameCallback_ == callback) {
        client->frameCallback_ = nullptr;
    }
    if (client->on_frame_done) {
        client->on_frame_done();
    }
}

void WaylandClient::apply_opaque_region() {
    if (surface_ == nullptr || globals_.compositor == nullptr || width_ <= 0 || height_ <= 0) {
        return;
    }
    wl_region* region = wl_compositor_create_region(globals_.compositor);
    // Regions use surface coordinates, not buffer pixels: an 800x600 window at scale 2 has a
    // 1600x1200 buffer but still adds 800x600. The region is only staged here, and the caller or
    // the next frame commits it.
    wl_region_add(region, 0, 0, width_, height_);
    wl_surface_set_opaque_region(surface_, region);
    wl_region_destroy(region);
    waylandDebug() << "[wayland] Staged opaque region: " << width_ << "x" << height_ << "\n";
}

void WaylandClient::set_force_opaque_surface(bool on) {
    // Remembered even without a surface, because handle_scale_change() and opaqueRegionBytes()
    // read it later.
    forceOpaque_ = on;
    if (surface_ != nullptr) {
        if (on) {
            apply_opaque_region();
        } else {
            wl_surface_set_opaque_region(surface_, nullptr);
        }
    }
    commit_surface_state();
}

void WaylandClient::update_viewport() {
    // A viewport destination of zero is a protocol error that would end the connection, so nothing
    // is sent until both sides are known.
    if (viewport_ != nullptr && width_ > 0 && height_ > 0) {
        wp_viewport_set_destination(viewport_, width_, height_);
    }
}

void WaylandClient::update_buffer_scale() {
    if (surface_ != nullptr) {
        wl_surface_set_buffer_scale(surface_, bufferScale_);
    }
}

void WaylandClient::handle_scale_change() {
    update_buffer_scale();
    update_viewport();
    // The hook runs before the opaque region is staged, so a size it changes is the one the region
    // covers. Nothing is committed here.
    if (on_scale) {
        on_scale(bufferScale_, fractionalScale_);
    }
    if (forceOpaque_) {
        apply_opaque_region();
    }
}

void WaylandClient::setPointerEvents(bool on) {
    if (surface_ == nullptr || globals_.compositor == nullptr) {
        return;
    }
    waylandDebug() << (on ? "[wayland] Pointer events ENABLED\n" : "[wayland] Pointer events DISABLED\n");
    sendInputRegion(on);
    commit_surface_state();
}

void WaylandClient::setKeyboardInteractivity(uint32_t mode) {
    if (layerSurface_ == nullptr) {
        return;
    }
    // The mode is first mapped to one this layer surface supports; the debug line below prints the
    // mode as it was requested.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layerSurface_, LayerSurfaceRole::supportedInteractivity(layerSurface_, mode));
    commit_surface_state();
    waylandDebug() << "[wayland] Set keyboard interactivity to: " << mode << "\n";
}

void WaylandClient::set_window_title(const std::string& title) {
    if (xdgToplevel_ != nullptr) {
        // The temporary string lives until the request returns, and libwayland copies the text
        // while marshalling it.
        xdg_toplevel_set_title(xdgToplevel_, ProtocolText::forRequest(title, "title").c_str());
        commit_surface_state();
    }
}

void WaylandClient::set_window_app_id(const std::string& appId) {
    if (xdgToplevel_ != nullptr) {
        xdg_toplevel_set_app_id(xdgToplevel_, ProtocolText::forRequest(appId, "app id").c_str());
        commit_surface_state();
    }
}

void WaylandClient::set_maximized(bool on) {
    if (xdgToplevel_ != nullptr) {
        on ? xdg_toplevel_set_maximized(xdgToplevel_) : xdg_toplevel_unset_maximized(xdgToplevel_);
        commit_surface_state();
    }
}

void WaylandClient::set_fullscreen(bool on) {
    if (xdgToplevel_ != nullptr) {
        // A null output leaves the choice of screen to the compositor.
        on ? xdg_toplevel_set_fullscreen(xdgToplevel_, nullptr)
           : xdg_toplevel_unset_fullscreen(xdgToplevel_);
        commit_surface_state();
    }
}

void WaylandClient::minimize() {
    if (xdgToplevel_ != nullptr) {
        xdg_toplevel_set_minimized(xdgToplevel_);
        commit_surface_state();
    }
}

bool WaylandClient::start_interactive_move() {
    return ToplevelRole::startInteractive(*this, std::nullopt);
}

bool WaylandClient::start_interactive_resize(uint32_t edges) {
    return ToplevelRole::startInteractive(*this, edges);
}

void WaylandClient::hide_offscreen() {
    LayerSurfaceRole::hide(*this);
}

void WaylandClient::show_onscreen() {
    LayerSurfaceRole::show(*this);
}

// Lock surfaces are excluded here and in map_surface(). After the null buffer is committed, the
// three flags return to their state before the first configure, so later changes wait for a new
// configure and a new frame.
void WaylandClient::unmap_surface() {
    if (surface_ == nullptr || lockSurface_ != nullptr) {
        return;
    }
    wl_surface_attach(surface_, nullptr, 0, 0);
    wl_surface_commit(surface_);
    flush();
    configured_ = false;
    framePresented_ = false;
    awaitingNextFrame_ = false;
}

void WaylandClient::map_surface() {
    if (surface_ == nullptr || lockSurface_ != nullptr) {
        return;
    }
    configured_ = false;
    LayerSurfaceRole::placeForMapping(*this);
    update_viewport();
    // Committed directly without a buffer, which asks the compositor for a configure;
    // commit_surface_state() would hold it back because configured_ is false. The round trip then
    // gives the reply a chance to be dispatched before returning.
    wl_surface_commit(surface_);
    flush();
    roundtrip();
}

uint32_t WaylandClient::monotonic_ms() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days: 4294967300 ms
    // becomes 4. Compare two values by unsigned subtraction.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// --- Outputs ---------------------------------------------------------------

bool WaylandClient::select_display(const std::string& display) {
    // An unknown display leaves the earlier selection in output_ untouched.
    const auto index = OutputDirectory::find(outputs_, display);
    if (!index) {
        return false;
    }
    output_ = outputs_[*index].output;
    return true;
}

std::vector<std::string> WaylandClient::get_available_displays() const {
    return OutputDirectory::labels(outputs_);
}

std::vector<std::map<std::string, std::string>> WaylandClient::get_available_displays_objects() const {
    return OutputDirectory::properties(outputs_);
}

std::string WaylandClient::get_scale_status() const {
    // "%f" prints 1.5 as 1.500000, and even the largest float needs fewer than 64 characters.
    char fractional[64];
    std::snprintf(fractional, sizeof fractional, "%f", static_cast<double>(fractionalScale_));
    const char* detected = scaleDetected_ ? "yes" : "no";
    std::string report = "Scale Status:\n";
    report += "  Current buffer_scale: " + std::to_string(bufferScale_) + "\n";
    report += std::string("  Current fractional_scale: ") + fractional + "\n";
    report += std::string("  Scale detected: ") + detected + "\n";
    report += std::string("  Scale detection complete: ") + detected + "\n";
    if (scaleDetected_) {
        report += "  Scale detection method: fallback\n";
    }
    return report;
}

bool WaylandClient::capture_output_rgba(std::vector<uint8_t>& rgba, int& width, int& height,
                                        const std::string& display, bool overlayCursor,
                                        std::chrono::milliseconds limit) {
    if (globals_.display == nullptr || globals_.shm == nullptr ||
        globals_.screencopy_manager == nullptr) {
        return false;
    }
    if (!display.empty()) {
        // Naming a display also makes it this client's selected output for later calls. Without a
        // name, the selected output is captured, or else the first one listed.
        if (!select_display(display)) {
            return false;
        }
    }
    wl_output* output = output_ != nullptr ? output_
                        : outputs_.empty() ? nullptr
                                           : outputs_.front().output;
    if (output == nullptr) {
        return false;
    }
    return ScreencopyCapture(*session_, output, overlayCursor, limit).take(rgba, width, height);
}

bool WaylandClient::set_clipboard_text(const std::string& text) {
    return session_ && session_->dataDevice().clipboard().setText(text);
}

bool WaylandClient::get_clipboard_text(std::string& out) {
    out.clear();
    return session_ && session_->dataDevice().clipboard().getText(out);
}

bool WaylandClient::start_drag(DragItems items, uint32_t actions) {
    // Starting cancels this window's input, whose handler may close it.
    const std::shared_ptr<WaylandSession> session = session_;
    return session && session->dataDevice().dragSource().start(*this, std::move(items), actions);
}

bool WaylandClient::cancel_drag() {
    return session_ && session_->dataDevice().dragSource().cancel(*this);
}

bool WaylandClient::set_text_input(TextInputState state, bool newFocus) {
    // The state is passed by reference, so the comparison below and the stored copy use it as the
    // preparation left it.
    if (!prepareTextInputState(state) || !session_) {
        return false;
    }
    TextInput& textInput = session_->textInput();
    if (!newFocus && state == textInputState_) {
        return textInput.exists();
    }
    // Worked out before the move, since it compares the previous state with the new one.
    const bool reenable = newFocus || TextInputSync::needsReenable(textInputState_, state);
    textInputState_ = std::move(state);
    // Sent only while this window has the text input focus; otherwise the state is just kept in
    // textInputState_.
    if (surface_ != nullptr && surface_ == textInput.focus()) {
        textInput.sync(reenable);
    }
    return textInput.exists();
}

// --- Input -----------------------------------------------------------------

uint32_t WaylandClient::modifierMask() const {
    return session_ && session_->keyboardState().hasState() ? session_->keyboardState().modifierMask()
                                                            : 0;
}

void WaylandClient::queue_input(Vorel::InputSample sample, bool defer) {
    // A motion held back for this frame is older than this sample, so it has to enter the queue
    // first.
    joinFrameMotion();
    sample.modifiers = modifierMask();
    input_.queue(std::move(sample), defer);
}

void WaylandClient::queue_motion(bool defer) {
    // A frame with a single motion stays out of the queue. A second motion in that frame finds the
    // first one pending and goes through queue_input(), which queues the first ahead of it.
    if (defer && input_.empty() && !motion_.frameMotionPending()) {
        motion_.moved(lastPointerPosition_, modifierMask(), Vorel::steadyNowMs());
        return;
    }
    Vorel::InputSample sample;
    sample.kind = Vorel::InputSample::Move;
    sample.position = lastPointerPosition_;
    queue_input(std::move(sample), defer);
}

// The frame's motion waits as a position; a sample joining its frame puts
// it in the frame's queue first.
void WaylandClient::joinFrameMotion() {
    if (auto motion = motion_.takeFrameMotion()) {
        input_.queue(std::move(*motion), true);
    }
}

void WaylandClient::flush_input(const std::string& pointerType) {
    const double now = Vorel::steadyNowMs();
    // Nothing but one motion arrived in this frame, so the motion object finishes it without the
    // queue. Touch flushes skip this and leave the pointer's motion pending; an empty type counts
    // as not touch.
    if (pointerType != "touch" && motion_.frameMotionPending() && input_.empty()) {
        motion_.endFrame(now);
        return;
    }
    if (pointerType != "touch") {
        joinFrameMotion();
    }
    input_.flush(pointerType, now);
}

void WaylandClient::cancel_input(const std::string& reason, const std::string& pointerType,
                                 const std::string& pointerId) {
    // The held motion joins the queue first, so the cancel also deals with it.
    joinFrameMotion();
    input_.cancel(reason, pointerType, pointerId, Vorel::steadyNowMs());
}

void WaylandClient::pointer_entered(uint32_t serial, Point position) {
    pointerFocused_ = true;
    // Focus and serial are stored before the cursor is applied, because set_cursor_from_name()
    // needs the focus and showCursor() passes the serial on. The cursor is undefined after each
    // enter, so it has to be set again.
    pointerEnterSerial_ = serial;
    if (!cursorName_.empty()) {
        set_cursor_from_name(cursorName_);
    }
    lastPointerPosition_ = position;
}

void WaylandClient::key_event(uint32_t key, uint32_t state, uint32_t time) {
    if (on_key) {
        on_key(key, state, time);
    }
}

void WaylandClient::text_event(const std::string& text) {
    if (on_text && !text.empty()) {
        on_text(text);
    }
}

void WaylandClient::update_keyboard_repeat() {
    if (!session_ || !session_->keyboardState().hasState()) {
        return;
    }
    // A hook may stop the repeat, or end this client's focus, in between.
    for (int due = repeat_.take(session_->clockNs()); due > 0 && repeat_.active(); --due) {
        if (on_key_repeat) {
            on_key_repeat(repeat_.key(), static_cast<uint32_t>(session_->clockNs() / 1000000));
        }
        // Wayland sends evdev key codes and xkb numbers them 8 higher, so the A key, 30, is looked
        // up as 38.
        const std::string text = session_->keyboardState().text(repeat_.key() + 8);
        if (on_text_repeat && !text.empty()) {
            on_text_repeat(text);
        }
    }
}

// --- Cursor ----------------------------------------------------------------

bool WaylandClient::set_cursor(CursorShape shape) {
    static const std::array<const char*, 10> names = {
        "left_ptr",          "left_ptr",          "text",
        "hand2",             "crosshair",         "sb_h_double_arrow",
        "sb_v_double_arrow", "bottom_right_corner", "bottom_left_corner",
        "watch"};
    // The enum's numeric value is the index, so the names must follow its order. A value outside
    // the table, including a negative one made huge by the cast, is refused.
    const auto index = static_cast<std::size_t>(shape);
    return index < names.size() && set_cursor_from_name(names[index]);
}

bool WaylandClient::set_cursor_from_name(const std::string& name) {
    if (!cursorTheming) {
        waylandDebug() << "[wayland] cursor: theming disabled due to previous failure\n";
        return false;
    }
    wl_pointer* pointer = session_ ? session_->seat().pointer() : nullptr;
    // Stored before the remaining checks, so that pointer_entered() can apply a name that was set
    // while the pointer was elsewhere.
    cursorName_ = name;
    if (pointer == nullptr || globals_.compositor == nullptr || globals_.shm == nullptr) {
        return false;
    }
    if (!pointerFocused_) {
        waylandDebug() << "[wayland] cursor: deferred cursor apply (focused=" << pointerFocused_
                       << ", enter_serial=" << pointerEnterSerial_ << ", name='" << name << "')\n";
        return false;
    }
    // On a full socket only the latest enter's cursor is shown, once it drains.
    cursorShown_ = false;
    const bool now = session_->requests().send({this, OutgoingRequests::cursor},
                                               session_->cursor().showBytes(),
                                               [this] { cursorShown_ = showCursor(); });
    // True only if the cursor was shown during this call. A request still waiting gives false,
    // even though the cursor may appear later.
    return now && cursorShown_;
}

bool WaylandClient::showCursor() {
    wl_pointer* pointer = session_ ? session_->seat().pointer() : nullptr;
    // Everything is checked again because this can run long after it was queued, when the pointer
    // may have left. Name and serial are read now, so the latest ones are used.
    if (!pointerFocused_ || !cursorTheming || pointer == nullptr || globals_.compositor == nullptr ||
        globals_.shm == nullptr) {
        return false;
    }
    const auto outcome = session_->cursor().show(cursorName_, pointer, pointerEnterSerial_,
                                                 globals_.compositor, globals_.shm);
    if (outcome == WaylandCursor::Outcome::DisableTheming) {
        cursorTheming = false;
    }
    return outcome == WaylandCursor::Outcome::Shown;
}
