/*
 * Gives a client's wl_surface the layer-shell role and keeps it placed. Setup connects, picks an
 * output, creates the surface and its role, and commits without drawing, which makes the
 * compositor send the first configure. Each configure is passed to the client together with an
 * upper bound on the bytes its answer writes, and the answer stores the size, acknowledges it and
 * runs the drawing hook. Later calls resize, hide, show or prepare a new mapping by sending fresh
 * size or margins. All state lives in the WaylandClient, which is also the listener's data and so
 * has to outlive the layer surface's events.
 */
#include "platform/wayland/LayerSurfaceRole.h"

#include "platform/wayland/LayerPlacement.h"
#include "platform/wayland/OutputDirectory.h"
#include "platform/wayland/ProtocolText.h"
#include "platform/wayland/SurfaceScale.h"
#include "platform/wayland/SurfaceSizeLimit.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandDebug.h"
#include "platform/wayland/WaylandSession.h"

#include "platform/wayland/LayerShellProtocol.h"

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <iostream>

namespace {

// The numbers are the protocol's modes. Matching is exact, so an empty text or "on-demand" with a
// hyphen gives 0, no keyboard focus.
uint32_t interactivityValue(const std::string& text) {
    if (text == "exclusive") {
        return 1;
    }
    return text == "on_demand" ? 2 : 0;
}

// Returns null when both globals are bound. The texts are literals, so the pointer stays valid for
// the caller to copy or keep.
const char* missingLayerGlobals(const WaylandGlobals& globals) {
    if (globals.compositor == nullptr && globals.layer_shell == nullptr) {
        return "Compositor does not support wl_compositor and zwlr_layer_shell_v1";
    }
    if (globals.compositor == nullptr) {
        return "Compositor does not support wl_compositor";
    }
    return globals.layer_shell == nullptr ? "Compositor does not support zwlr_layer_shell_v1" : nullptr;
}

// A zone wider than the output would leave the other surfaces no room.
int zoneLimit(const std::string& location, const SurfaceSizeLimit& limit) {
    if (location == "top" || location == "bottom") {
        return limit.height();
    }
    if (location == "left" || location == "right") {
        return limit.width();
    }
    // Floating and background surfaces have no single zone axis, so the longer side of the output
    // is the bound.
    return std::max(limit.width(), limit.height());
}

} // namespace

bool LayerSurfaceRole::initialize(WaylandClient& client, const LayerRequest& request) {
    client.location_ = request.location;
    client.marginX_ = request.marginX;
    client.marginY_ = request.marginY;
    client.anchor_ = request.anchor;
    client.keyboardInteractivity_ = request.keyboardInteractivity;
    client.displayName_ = request.display;
    client.pointerEvents_ = request.pointerEvents;
    if (!client.connectSession()) {
        return false;
    }
    // Checked before any request is made, because both objects are used as the targets of requests
    // further on.
    if (const char* missing = missingLayerGlobals(client.globals_)) {
        std::cerr << "Required Wayland interfaces not available" << std::endl;
        client.lastError_ = missing;
        return false;
    }
    // Lets events already on their way from the compositor be handled before outputs_ is read
    // below.
    client.roundtrip();
    if (!selectOutput(client, request.display)) {
        return false;
    }
    if (!client.createSurface()) {
        std::cerr << "Failed to create Wayland surface" << std::endl;
        client.lastError_ = "Failed to create wl_surface";
        return false;
    }
    if (!createRole(client, request)) {
        return false;
    }
    // Requests are sent without waiting for a result, so a rejected role, size or anchor shows up
    // only once the compositor has replied. The display error is asked for as well, as it stays
    // set after a fatal protocol error.
    if (!client.roundtrip() || wl_display_get_error(client.globals_.display) != 0) {
        std::cerr << "Wayland protocol error after initial roundtrip" << std::endl;
        client.lastError_ = "Wayland protocol error after initial roundtrip";
        return false;
    }
    waylandDebug() << "[wayland] Initialization completed successfully\n";
    return true;
}

// An empty name takes the first known output; a given name has to match, with no fallback to
// another output.
bool LayerSurfaceRole::selectOutput(WaylandClient& client, const std::string& display) {
    if (display.empty()) {
        if (client.outputs_.empty()) {
            std::cerr << "No displays available" << std::endl;
            return false;
        }
        client.output_ = client.outputs_.front().output;
        return true;
    }
    if (!client.select_display(display)) {
        std::cerr << "Failed to select display: " << display << std::endl;
        auto& line = waylandDebug() << "[wayland] Available displays: ";
        for (const auto& label : OutputDirectory::labels(client.outputs_)) {
            line << label << " ";
        }
        line << "\n";
        return false;
    }
    waylandDebug() << "[wayland] Selected display: " << display << "\n";
    client.roundtrip();
    return true;
}

bool LayerSurfaceRole::createRole(WaylandClient& client, const LayerRequest& request) {
    // Depends on output_ being chosen already. The request is cut to that output before placement,
    // and the client's earlier width_ and height_ serve as the stored sizes for bars.
    const SurfaceSizeLimit limit = SurfaceSizeLimit::ofOutput(client.selectedOutputInfo());
    const auto placement =
        LayerPlacement::of(request.location, request.anchor, limit.fitWidth(request.width),
                           limit.fitHeight(request.height), client.width_, client.height_);
    if (!placement) {
        std::cerr << "Unknown location: " << request.location << std::endl;
        return false;
    }
    const uint32_t interactivity = interactivityValue(request.keyboardInteractivity);
    waylandDebug() << "[wayland] Keyboard interactivity: " << request.keyboardInteractivity << " -> "
                   << interactivity << "\n";
    // Kept in a local so that the c_str() below stays valid for the whole request. An empty
    // namespace falls back to the location name.
    const std::string nameSpace = ProtocolText::forRequest(
        request.nameSpace.empty() ? request.location : request.nameSpace, "namespace");
    client.layerSurface_ = zwlr_layer_shell_v1_get_layer_surface(
        client.globals_.layer_shell, client.surface_, client.output_, placement->layer, nameSpace.c_str());
    if (client.layerSurface_ == nullptr) {
        std::cerr << "Failed to create layer surface" << std::endl;
        client.lastError_ = "Failed to create zwlr_layer_surface_v1";
        return false;
    }
    // Static because libwayland keeps the pointer to the listener and does not copy the table.
    static const zwlr_layer_surface_v1_listener listener = {&LayerSurfaceRole::configure,
                                                            &LayerSurfaceRole::closed};
    zwlr_layer_surface_v1_add_listener(client.layerSurface_, &listener, &client);
    client.edgeSizes_ = placement->edgeSizes;

    int zone = placement->exclusiveZone;
    // Values below -1 mean no override: -2 on a top bar 30 high keeps the placement's zone of 30.
    // From -1 upwards the value is the caller's choice, with 0 reserving nothing, and it is capped
    // at the output's size along the zone's axis, so 5000 on a top bar becomes the height limit.
    if (request.exclusiveZone < -1) {
        waylandDebug() << "[wayland] Exclusive zone default: " << zone << "\n";
    } else {
        zone = std::min(request.exclusiveZone, zoneLimit(request.location, limit));
        waylandDebug() << "[wayland] Exclusive zone override applied: " << zone << "\n";
    }
    zwlr_layer_surface_v1* layer = client.layerSurface_;
    zwlr_layer_surface_v1_set_anchor(layer, placement->anchor);
    zwlr_layer_surface_v1_set_exclusive_zone(layer, zone);
    zwlr_layer_surface_v1_set_size(layer, placement->width, placement->height);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer, supportedInteractivity(layer, interactivity));
    if (request.location == "floating") {
        const auto margins = LayerPlacement::floatingMargins(request.anchor, request.marginX, request.marginY);
        // Only "center" gives no margins here; the configure answer then sends four zeros for it.
        if (!margins) {
            waylandDebug() << "[wayland] Center anchor - margins will be set in configure callback\n";
        } else {
            sendMargins(client, *margins);
            waylandDebug() << "[wayland] Floating window: anchor=" << request.anchor
                           << ", margin set (t,r,b,l)=(" << (*margins)[0] << "," << (*margins)[1]
                           << "," << (*margins)[2] << "," << (*margins)[3] << ")\n";
        }
    }
    // A background never takes input, even when the request asks for pointer events.
    const bool takesInput = request.location != "background" && request.pointerEvents;
    if (request.location == "background") {
        waylandDebug() << "[wayland] Pointer events DISABLED for background window\n";
    } else {
        waylandDebug() << (takesInput ? "[wayland] Pointer events ENABLED for window\n"
                                      : "[wayland] Pointer events DISABLED for window\n");
    }
    client.sendInputRegion(takesInput);
    // Anchor, zone, size, margins and input region are pending until this commit. No buffer may be
    // attached yet: the protocol wants this first commit empty and answers it with a configure,
    // which must be acknowledged before anything is drawn.
    wl_surface_commit(client.surface_);
    return true;
}

// Answered at once where the output buffer takes it, else the latest
// configure is answered, and only then drawn, once the socket drains.
void LayerSurfaceRole::configure(void* data, zwlr_layer_surface_v1*, uint32_t serial,
                                 uint32_t width, uint32_t height) {
    auto& client = *static_cast<WaylandClient*>(data);
    // The protocol's sizes are unsigned and the client's are int, so 4294967295 becomes 2147483647
    // rather than a negative width.
    const int w = static_cast<int>(std::min<uint32_t>(width, INT_MAX));
    const int h = static_cast<int>(std::min<uint32_t>(height, INT_MAX));
    // The answer may run after this callback has returned, so serial and size are captured by
    // value. The client is captured by reference and must still exist by then.
    client.answerConfigure(answerBytes(client),
                           [&client, serial, w, h] { answer(client, serial, w, h); });
}

// Has to stay in step with answer(): a request added there needs its size added here, or the bound
// becomes too low. Counting too much is harmless, as with the zone, which is counted for floating
// and background surfaces although applyEdgeZone sends nothing for them.
std::size_t LayerSurfaceRole::answerBytes(const WaylandClient& client) {
    using Requests = OutgoingRequests;
    const auto layerRequest = [](uint32_t opcode) {
        return Requests::wireSize(zwlr_layer_surface_v1_interface, opcode);
    };
    std::size_t bytes = layerRequest(ZWLR_LAYER_SURFACE_V1_ACK_CONFIGURE) + client.viewportBytes();
    if (client.location_ == "floating") {
        bytes += layerRequest(ZWLR_LAYER_SURFACE_V1_SET_MARGIN);
    }
    if (!client.exclusiveZoneApplied_) {
        bytes += layerRequest(ZWLR_LAYER_SURFACE_V1_SET_EXCLUSIVE_ZONE);
    }
    // Counted only while no scale object exists, since answer() asks for one near its end.
    if (client.fractionalScaleObject_ == nullptr) {
        bytes += Requests::wireSize(wp_fractional_scale_manager_v1_interface,
                                    WP_FRACTIONAL_SCALE_MANAGER_V1_GET_FRACTIONAL_SCALE);
    }
    return bytes + client.opaqueRegionBytes() + client.scaleChangeBytes();
}

// The new size is stored first because the viewport, the edge zone, the opaque region and the hook
// all read it from the client. The acknowledgement goes out before on_configure, since that hook
// may draw and commit, and a commit made for a configure has to follow its ack.
void LayerSurfaceRole::answer(WaylandClient& client, uint32_t serial, int width, int height) {
    client.width_ = width;
    client.height_ = height;
    client.update_viewport();
    if (client.location_ == "floating") {
        // Margins are sent with each answer; "center" has none and gets zeros, which leaves the
        // compositor's centring untouched.
        sendMargins(client, LayerPlacement::floatingMargins(client.anchor_, client.marginX_, client.marginY_)
                                .value_or(LayerMargins{}));
        waylandDebug() << "[wayland] Floating window positioned at: " << client.marginX_ << ", "
                       << client.marginY_ << " (anchored to " << client.anchor_ << ")\n";
    }
    // Only the first answer does this; the flag also takes the request out of the byte count for
    // later configures.
    if (!client.exclusiveZoneApplied_) {
        applyEdgeZone(client);
        client.exclusiveZoneApplied_ = true;
    }
    zwlr_layer_surface_v1_ack_configure(client.layerSurface_, serial);
    client.acknowledged();
    // A configure may carry 0 for a size the client is to choose, and an empty region would be of
    // no use.
    if (client.forceOpaque_ && client.width_ > 0 && client.height_ > 0) {
        client.apply_opaque_region();
    }
    if (client.on_configure) {
        client.on_configure(client.width_, client.height_);
    }
    client.createFractionalScale("[wayland] Created fractional scale object for configured surface");
    SurfaceScale::follow(client);
    waylandDebug() << "[wayland] Layer surface configured: " << client.width_ << "x" << client.height_
                   << " (location: " << client.location_ << ")\n";
}

// Sending a mode the bound version does not know is a protocol error, which ends the whole
// connection. With on_demand known, modes 0 to 2 pass and 3 becomes 0; without it the highest is
// 1, so 2 becomes 0 and not exclusive.
uint32_t LayerSurfaceRole::supportedInteractivity(zwlr_layer_surface_v1* surface, uint32_t mode) {
    const bool onDemand = zwlr_layer_surface_v1_get_version(surface) >=
                          ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND_SINCE_VERSION;
    const uint32_t highest = onDemand ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND
                                      : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
    return mode <= highest ? mode : uint32_t{ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE};
}

void LayerSurfaceRole::applyEdgeZone(WaylandClient& client) {
    const std::string& location = client.location_;
    const bool horizontal = location == "top" || location == "bottom";
    const bool vertical = location == "left" || location == "right";
    if (!horizontal && !vertical) {
        return;
    }
    // The zone follows the side that sticks out from the edge: a top bar configured as 1920 x 30
    // uses 30, a left bar of 48 x 1080 uses 48. A size below 1 gives 24, the same as the default
    // bar size.
    const int size = horizontal ? client.height_ : client.width_;
    std::string edge = location;
    std::transform(edge.begin(), edge.end(), edge.begin(), ::toupper);
    waylandDebug() << "[wayland] Re-applying exclusive zone for " << edge << ": "
                   << (vertical ? "width=" : "") << size << "\n";
    zwlr_layer_surface_v1_set_exclusive_zone(client.layerSurface_, size < 1 ? 24 : size);
}

// Destroys nothing itself; what happens to the surface is left to the on_close hook.
void LayerSurfaceRole::closed(void* data, zwlr_layer_surface_v1*) {
    auto& client = *static_cast<WaylandClient*>(data);
    waylandDebug() << "[wayland] Layer surface closed\n";
    if (client.on_close) {
        client.on_close();
    }
}

void LayerSurfaceRole::sendMargins(WaylandClient& client, const LayerMargins& margins) {
    zwlr_layer_surface_v1_set_margin(client.layerSurface_, margins[0], margins[1], margins[2], margins[3]);
}

bool LayerSurfaceRole::acceptsSize(const WaylandClient& client, int width, int height) {
    // Only the anchor is wanted, so the sizes are passed as 0. A location without a placement gets
    // anchor 0, which allows positive sizes only.
    const auto placement = LayerPlacement::of(client.location_, client.anchor_, 0, 0, 0, 0);
    const uint32_t anchor = placement ? placement->anchor : 0;
    const uint32_t horizontal = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT;
    const uint32_t vertical = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM;
    // Both edges of the axis must be set, not just one. A top bar has anchor 13: 13 & 12 is 12, so
    // width 0 is valid, while 13 & 3 is 1, so height 0 is not.
    const bool widthValid = width > 0 || (width == 0 && (anchor & horizontal) == horizontal);
    const bool heightValid = height > 0 || (height == 0 && (anchor & vertical) == vertical);
    return widthValid && heightValid;
}

void LayerSurfaceRole::resize(WaylandClient& client, int width, int height) {
    const SurfaceSizeLimit limit = SurfaceSizeLimit::ofOutput(client.selectedOutputInfo());
    width = limit.fitWidth(width);
    height = limit.fitHeight(height);
    // Holds the requested size for now; the answer to the next configure replaces it with what the
    // compositor granted.
    client.width_ = width;
    client.height_ = height;
    zwlr_layer_surface_v1_set_size(client.layerSurface_, width, height);
    if (client.surface_ != nullptr) {
        wl_surface_commit(client.surface_);
    }
    // The configure that answers may arrive in the round trip.
    client.roundtrip();
    waylandDebug() << "[wayland] Requested resize to: " << width << "x" << height << "\n";
}

// Moves the surface away by margins, so it stays mapped and keeps its role. A top bar gets a top
// margin of 100000, and a top-left floating surface gets 100000 at both top and left.
void LayerSurfaceRole::hide(WaylandClient& client) {
    if (client.layerSurface_ == nullptr) {
        return;
    }
    const auto placement = LayerPlacement::of(client.location_, client.anchor_, 0, 0, 0, 0);
    const auto offscreen = placement ? LayerPlacement::offscreenMargins(placement->anchor) : std::nullopt;
    // Background, "fill" and "center" end here with offscreen_ still false, so a later show() does
    // nothing.
    if (!offscreen) {
        waylandDebug() << "[wayland] A surface stretched or centred both ways cannot be moved off screen\n";
        return;
    }
    // Worked out from the client's own settings and not from the margins last sent, so hiding
    // twice does not save the off-screen values.
    client.savedMargins_ = client.location_ == "floating"
                               ? LayerPlacement::cornerMargins(client.anchor_, client.marginX_, client.marginY_)
                               : LayerMargins{};
    sendMargins(client, *offscreen);
    // Margins take effect only with a commit, and the flush sends both without waiting for the
    // next event loop turn.
    wl_surface_commit(client.surface_);
    client.flush();
    client.offscreen_ = true;
}

void LayerSurfaceRole::show(WaylandClient& client) {
    // Without a preceding successful hide(), savedMargins_ is not meant for use, so nothing is
    // sent.
    if (client.layerSurface_ == nullptr || !client.offscreen_) {
        return;
    }
    sendMargins(client, client.savedMargins_);
    wl_surface_commit(client.surface_);
    client.flush();
    client.offscreen_ = false;
}

// Unmapping puts a layer surface back to its state before the first commit, so its size has to be
// sent anew. Nothing is committed here; the values wait for the caller's next commit.
void LayerSurfaceRole::placeForMapping(WaylandClient& client) {
    if (client.layerSurface_ == nullptr) {
        return;
    }
    // At least 1 on each axis, because 0 is a protocol error on an axis without both edges
    // anchored.
    zwlr_layer_surface_v1_set_size(client.layerSurface_, std::max(client.width_, 1),
                                   std::max(client.height_, 1));
    if (client.location_ != "floating" || client.anchor_ == "center") {
        return;
    }
    const bool corner = client.anchor_ == "top-left" || client.anchor_ == "top-right" ||
                        client.anchor_ == "bottom-left" || client.anchor_ == "bottom-right";
    sendMargins(client, corner ? LayerPlacement::cornerMargins(client.anchor_, client.marginX_, client.marginY_)
                               : LayerMargins{client.marginY_, 0, 0, client.marginX_});
}
