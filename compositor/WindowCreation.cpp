/*
 * Builds a window in two phases, so that a GPU can be chosen between them. prepareWindow checks
 * the request, reserves the backend and branches into a Wayland path, which sets up a client, or a
 * raw path, which has none; both end in a PendingWindow. finishWindow takes its parts out, has the
 * compositor build the window, then wires callbacks and options by id. Failures return null or 0,
 * with a reason in the optional error string. Vulkan objects must go before the Wayland surface
 * beneath them, which shapes the order of declarations and resets.
 */
#include "compositor/WindowCreation.h"

#include "app/Point.h"
#include "app/TeskGlobal.h"
#include "compositor/Compositor.h"
#include "compositor/LayerSurfaceSettings.h"
#include "compositor/RawWindowCallbacks.h"
#include "compositor/WindowHooks.h"
#include "platform/wayland/WaylandClient.h"

#include <wayland-client.h>

#include <optional>
#include <utility>

namespace TeskInternal {

namespace {

constexpr const char* unavailable = "Tesk compositor is unavailable";

std::string textOr(const char* text, const char* fallback) {
    return text ? std::string(text) : std::string(fallback);
}

// The null test lets callers report a reason without knowing whether anyone wants it;
// tesk_create_window passes null.
bool fail(std::string* error, const std::string& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

// Roles other than lock and window end up as layer surfaces. The raw role does not get here,
// because prepareWindow sends it down the other path.
bool initializeRole(WaylandClient& client, const TeskWindowCreateOptions& options) {
    const std::string display = textOr(options.display, "");
    if (options.role == TESK_WINDOW_ROLE_LOCK) {
        return client.initialize_lock_surface(display);
    }
    if (options.role == TESK_WINDOW_ROLE_WINDOW) {
        const TeskToplevelOptions& window = options.roleOptions.window;
        // Without hasSize both dimensions are passed as 0, whatever the width and height fields
        // contain.
        const bool initialized = client.initialize_xdg_window(
            window.hasSize ? window.width : 0, window.hasSize ? window.height : 0,
            textOr(options.title, "Tesk Window"), textOr(window.appId, "tesk"), display);
        if (initialized) {
            // A layer surface gets this setting as an initialization argument; a toplevel needs a
            // call of its own, made once initialization has succeeded.
            client.setPointerEvents(options.acceptPointerEvents);
        }
        return initialized;
    }
    const Tesk::LayerSurfaceSettings settings = Tesk::LayerSurfaceSettings::of(options);
    return client.initialize_with_location(
        settings.location, settings.marginX, settings.marginY, settings.width, settings.height,
        settings.anchor, Tesk::keyboardInteractivityName(options.keyboardInteractivity),
        options.acceptPointerEvents, display, settings.exclusiveZone,
        textOr(options.layerNamespace, ""));
}

// Must agree with the branches of initializeRole: a kept surface is requested by this role, and a
// Wayland surface cannot take a different role once it has one.
WaylandClient::SurfaceRole surfaceRole(const TeskWindowCreateOptions& options) {
    switch (options.role) {
    case TESK_WINDOW_ROLE_WINDOW:
        return WaylandClient::SurfaceRole::Toplevel;
    case TESK_WINDOW_ROLE_LOCK:
        return WaylandClient::SurfaceRole::Lock;
    default:
        return WaylandClient::SurfaceRole::Layer;
    }
}

std::unique_ptr<PendingWindow> prepareWaylandWindow(Tesk::Compositor& compositor,
                                                    const TeskWindowCreateOptions& options,
                                                    std::shared_ptr<Tesk::BackendState::Lease> lease,
                                                    std::string* error) {
    auto client = std::make_unique<WaylandClient>(compositor.waylandSession());
    // Declared after the client, so that on failure its Vulkan surface goes
    // before the client destroys the Wayland one.
    Tesk::KeptSurface kept = compositor.takeReusableSurface(surfaceRole(options));
    client->adopt_surface(kept.surface());
    if (!initializeRole(*client, options)) {
        fail(error, client->last_error().empty() ? "Wayland could not create the requested window"
                                                 : client->last_error());
        return nullptr;
    }
    if (!options.transparent) {
        client->set_force_opaque_surface(true);
    }
    if (wl_display* display = client->get_display()) {
        // Each round trip blocks until the server has handled the requests sent so far and
        // dispatches the events that came back. The second also covers requests made by handlers
        // during the first. The client's size is read only afterwards.
        wl_display_roundtrip(display);
        wl_display_roundtrip(display);
    }
    // A handler of another window's events may have closed the compositor.
    if (compositor.closing()) {
        fail(error, unavailable);
        return nullptr;
    }
    // A lock surface is prepared as opaque even when the options ask for transparency.
    const bool transparent = options.transparent && options.role != TESK_WINDOW_ROLE_LOCK;
    auto creation = compositor.prepareWindow(client->get_display(), client->surface(),
                                             client->width(), client->height(), options.msaaSamples,
                                             transparent, std::move(lease), std::move(kept));
    if (!creation) {
        fail(error, "Vulkan could not prepare the requested window");
        return nullptr;
    }
    auto pending = std::make_unique<PendingWindow>();
    pending->compositor = &compositor;
    pending->client = std::move(client);
    pending->creation = std::move(creation);
    pending->copyOptions(options);
    return pending;
}

std::unique_ptr<PendingWindow> prepareRawWindow(Tesk::Compositor& compositor,
                                                const TeskWindowCreateOptions& options,
                                                std::shared_ptr<Tesk::BackendState::Lease> lease,
                                                std::string* error) {
    // Stays empty without hasPosition, so that no position remains distinct from position 0, 0.
    std::optional<Point> position;
    if (options.hasPosition) {
        position = Point(static_cast<float>(options.positionX),
                                static_cast<float>(options.positionY));
    }
    std::string reason;
    auto creation = compositor.prepareRawWindow(textOr(options.display, ""), position,
                                                options.msaaSamples, std::move(lease), reason);
    if (!creation) {
        fail(error, reason);
        return nullptr;
    }
    auto pending = std::make_unique<PendingWindow>();
    pending->compositor = &compositor;
    pending->creation = std::move(creation);
    pending->copyOptions(options);
    // A raw output shows nothing behind the window.
    pending->options.transparent = false;
    return pending;
}

void applyToplevelRequest(WaylandClient& client, const TeskWindowCreateOptions& options) {
    const TeskToplevelOptions& window = options.roleOptions.window;
    if (options.role != TESK_WINDOW_ROLE_WINDOW || options.title == nullptr) {
        return;
    }
    client.set_window_title(options.title);
    if (!window.hasState) {
        return;
    }
    // Only true values are sent, since the window is new; a maximized option present but false has
    // the same effect as none.
    if (window.hasMaximized && window.maximized) {
        client.set_maximized(true);
    }
    if (window.hasFullscreen && window.fullscreen) {
        client.set_fullscreen(true);
    }
    if (window.hasMinimized && window.minimized) {
        client.minimize();
    }
}

// What the request says of a raw window's input; an unknown keyboard mode
// takes no keyboard, as for layer surfaces.
void installRawCallbacks(Tesk::Compositor& compositor, uint32_t id,
                         const TeskWindowCreateOptions& options) {
    // Pointer events are on unless the option is present and false.
    const bool pointerEvents = !options.hasAcceptPointerEvents || options.acceptPointerEvents;
    uint32_t keyboard = 1;
    if (options.hasKeyboardInteractivity) {
        const int32_t mode = options.keyboardInteractivity;
        // Absent and invalid modes differ: with no option the value stays 1, whereas a given 2 is
        // kept and a given 3 or -1 becomes 0.
        keyboard = mode >= 0 && mode <= 2 ? static_cast<uint32_t>(mode) : 0;
    }
    Tesk::RawWindowCallbacks::install(compositor, id, TeskGlobal::services().uiRegistry,
                                      pointerEvents, keyboard);
}

// A missing client is accepted only for the raw role, whose preparation never makes one.
bool pendingIsComplete(const std::unique_ptr<PendingWindow>& pending) {
    return pending && pending->compositor && pending->creation &&
           (pending->client || pending->options.role == TESK_WINDOW_ROLE_RAW);
}

} // namespace

std::unique_ptr<PendingWindow> prepareWindow(const TeskWindowCreateOptions* options,
                                             std::string* error) {
    if (error) {
        error->clear();
    }
    Tesk::Compositor* compositor = TeskGlobal::services().compositor;
    if (options == nullptr) {
        fail(error, "Window options are null");
        return nullptr;
    }
    if (compositor == nullptr || compositor->closing()) {
        fail(error, unavailable);
        return nullptr;
    }
    std::string reason;
    const auto backend = options->role == TESK_WINDOW_ROLE_RAW ? Tesk::OutputBackend::Raw
                                                               : Tesk::OutputBackend::Wayland;
    // Taken before the role check and the window's own setup; the failure returns below let go of
    // this reference as the pointer leaves scope.
    auto lease = compositor->reserveBackend(backend, reason);
    if (!lease) {
        fail(error, reason);
        return nullptr;
    }
    // Relies on BAR and RAW being the lowest and highest role values. A role added outside that
    // range would be refused until these bounds change.
    if (options->role < TESK_WINDOW_ROLE_BAR || options->role > TESK_WINDOW_ROLE_RAW) {
        fail(error, "Unknown window role");
        return nullptr;
    }
    // The font list loads while the window is made and configured.
    compositor->prepareFontLookup();
    if (options->role == TESK_WINDOW_ROLE_RAW) {
        return prepareRawWindow(*compositor, *options, std::move(lease), error);
    }
    return prepareWaylandWindow(*compositor, *options, std::move(lease), error);
}

// Uses up the pending window once the completeness test has passed: its creation and client are
// moved out, so a second call with the same object fails that test, even if the first one failed
// later on.
uint32_t finishWindow(std::unique_ptr<PendingWindow>& pending, VkPhysicalDevice device,
                      const char* sourceLabel, std::string* error) {
    if (error) {
        error->clear();
    }
    if (!pendingIsComplete(pending)) {
        fail(error, "Invalid pending Tesk window creation");
        return 0;
    }
    // Comes before any pointer in the stored options is read below.
    pending->refreshPointers();
    Tesk::Compositor& compositor = *pending->compositor;
    std::unique_ptr<Tesk::PendingWindowCreation> creation = std::move(pending->creation);
    std::unique_ptr<WaylandClient> client = std::move(pending->client);
    const uint32_t id = compositor.finishWindow(creation, device, sourceLabel);
    // Released by hand because locals are destroyed in reverse order: on the failure return the
    // client would otherwise go first, ahead of what the creation still holds on its surface.
    creation.reset();
    if (id == 0) {
        fail(error, "Vulkan renderer initialization failed");
        return 0;
    }
    const TeskWindowCreateOptions& options = pending->options;
    // Remembered here because `client` is empty once ownership has moved to the compositor.
    WaylandClient* waylandClient = client.get();
    if (client) {
        compositor.attachClientToWindow(id, compositor.addWaylandClient(std::move(client)));
    }
    if (options.role == TESK_WINDOW_ROLE_RAW) {
        installRawCallbacks(compositor, id, options);
    }
    if (options.role == TESK_WINDOW_ROLE_LOCK) {
        compositor.watchLockFirstFrame(id);
    }
    // Installing them ran callbacks, which reach code of every kind.
    if (Vorel::Window* window = compositor.getWindow(id)) {
        window->redrawWanted = true;
    }
    // Key and post-processing are addressed by window id, so they can be applied only after
    // registration has produced one.
    if (options.key != nullptr) {
        compositor.setWindowKey(id, options.key);
    }
    if (options.postFx != nullptr) {
        tesk_set_window_postfx(id, options.postFx);
    }
    if (waylandClient != nullptr) {
        applyToplevelRequest(*waylandClient, options);
        // Comes last, so that the client's events reach the window's routes only after its key,
        // post-processing and toplevel requests have been dealt with.
        Tesk::installWaylandHooks(compositor, id, *waylandClient,
                                  TeskGlobal::services().uiRegistry);
    }
    return id;
}

} // namespace TeskInternal
