/*
 * Keeps the windows, their clients, outputs, leases and keys in maps by id, and runs the event
 * pump and the destruction of windows. Callbacks can ask for a destroy or a close in the middle of
 * a pump, so DeliveryScope counts running deliveries: a destroy is then queued, and a close is
 * only noted in closeRequested. processInputEvents carries both out after the pump. While
 * closeRequested is set, the public lookups find no window, and tearDown resets it at the end.
 */
#include "compositor/Compositor.h"

#include "app/Debug.h"
#include "compositor/WaylandOutput.h"
#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"

#include <algorithm>
#include <utility>

namespace Tesk {

namespace {

std::ostream& compositorLog() {
    return Vorel::Debug::stream(Vorel::Debug::Channel::Compositor);
}

} // namespace

Compositor::DeliveryScope::DeliveryScope(Compositor& compositor)
    : compositor(compositor) {
    // A count and not a flag, so scopes can nest: with two open, the end of the inner one leaves 1
    // and destroys are still queued.
    ++compositor.deliveries;
}

Compositor::DeliveryScope::~DeliveryScope() {
    --compositor.deliveries;
}

Compositor::Compositor(Vorel::Assets& assets)
    : assets(assets)
    , session(std::make_shared<WaylandSession>()) {}

Compositor::~Compositor() {
    // The hooks are dropped before the teardown, so none of them is called on a compositor that is
    // being destructed.
    windowDestroyedHook = nullptr;
    windowResizedHook.clear();
    tearDown();
}

bool Compositor::initialize() {
    compositorLog() << "[compositor] Initializing TeskCompositor...\n";
    compositorLog() << "[compositor] TeskCompositor initialized successfully\n";
    return true;
}

Vorel::Window* Compositor::findWindow(uint32_t id) const {
    // Ignores closeRequested, unlike getWindow, because tearDown still has to reach the records
    // after the flag is set.
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : found->second.get();
}

Vorel::Window* Compositor::getWindow(uint32_t id) {
    return closeRequested ? nullptr : findWindow(id);
}

bool Compositor::windowExists(uint32_t id) const {
    return !closeRequested && windows.contains(id);
}

std::vector<uint32_t> Compositor::listWindows() const {
    return closeRequested ? std::vector<uint32_t>() : windowIds();
}

std::vector<uint32_t> Compositor::windowIds() const {
    std::vector<uint32_t> ids;
    ids.reserve(windows.size());
    for (const auto& entry : windows) {
        ids.push_back(entry.first);
    }
    return ids;
}

Vorel::Assets& Compositor::getAssets() {
    return assets;
}

WaylandClient* Compositor::getWaylandClient(uint32_t id) const {
    const auto clientId = windowClients.find(id);
    // A client id of 0 stands for no client.
    if (closeRequested || clientId == windowClients.end() || clientId->second == 0) {
        return nullptr;
    }
    const auto client = clients.find(clientId->second);
    return client == clients.end() ? nullptr : client->second.get();
}

std::shared_ptr<PlatformOutput> Compositor::getOutput(uint32_t id) const {
    const auto found = outputs.find(id);
    return closeRequested || found == outputs.end() ? nullptr : found->second;
}

bool Compositor::isRawWindow(uint32_t id) const {
    const auto output = getOutput(id);
    return output && output->backend() == OutputBackend::Raw;
}

bool Compositor::isWindowConfigured(uint32_t id) const {
    // The output answers if there is one, then the client. A window with neither counts as
    // configured.
    if (const auto output = getOutput(id)) {
        return output->ready();
    }
    const WaylandClient* client = getWaylandClient(id);
    return client == nullptr || client->configured();
}

bool Compositor::captureOutput(uint32_t id, const std::string& display, bool overlayCursor,
                               std::vector<uint8_t>& rgba, int& width, int& height) const {
    WaylandClient* client = getWaylandClient(id);
    return client && client->capture_output_rgba(rgba, width, height, display, overlayCursor);
}

uint32_t Compositor::getWindowRefreshHz(uint32_t id) const {
    int32_t milliHz = 0;
    if (const auto output = getOutput(id)) {
        milliHz = output->metadata().refreshMilliHz;
    } else if (const WaylandClient* client = getWaylandClient(id)) {
        milliHz = selectedOutputRefreshMilliHz(*client);
    }
    // Rounds to whole hertz: 59940 mHz becomes 59.94 and then 60. An unknown or negative rate
    // gives 0.
    return static_cast<uint32_t>(std::max<int64_t>(0, std::lround(milliHz / 1000.0)));
}

void Compositor::setWindowKey(uint32_t id, const std::string& key) {
    if (id == 0 || key.empty()) {
        return;
    }
    // keyWindows and windowKeys mirror each other, so the window's former key has to leave both
    // before the new one is entered.
    if (const auto previous = windowKeys.find(id); previous != windowKeys.end()) {
        keyWindows.erase(previous->second);
        windowKeys.erase(previous);
    }
    // A key moves to its latest window. If window 1 holds "a" and window 2 takes it, window 1 is
    // left without a key, and destroying it later does not remove the entry of window 2.
    if (const auto holder = keyWindows.find(key); holder != keyWindows.end()) {
        windowKeys.erase(holder->second);
    }
    keyWindows[key] = id;
    windowKeys[id] = key;
}

uint32_t Compositor::getWindowByKey(const std::string& key) const {
    const auto found = keyWindows.find(key);
    // 0 means that no living window has the key.
    return found != keyWindows.end() && windowExists(found->second) ? found->second : 0;
}

std::shared_ptr<BackendState::Lease> Compositor::reserveBackend(OutputBackend backend,
                                                                std::string& error) {
    // The first reservation settles the backend; further ones for the same backend succeed and get
    // a lease of their own.
    if (backendState->reserved && backendState->backend != backend) {
        error = "Wayland and raw windows cannot be mixed in one process";
        return nullptr;
    }
    auto lease = std::make_shared<BackendState::Lease>(backendState);
    backendState->backend = backend;
    backendState->reserved = true;
    return lease;
}

void Compositor::setWindowResizedHook(WindowResizedHook hook) {
    if (hook) {
        windowResizedHook.publish(std::move(hook));
    } else {
        windowResizedHook.clear();
    }
}

void Compositor::notifyResized(uint32_t id, int width, int height) const {
    if (const auto hook = windowResizedHook.current()) {
        (*hook)(id, width, height);
    }
}

void Compositor::setWindowRenderingEnabled(uint32_t id, bool enabled) {
    Vorel::Window* window = getWindow(id);
    if (window == nullptr) {
        return;
    }
    window->renderingEnabled = enabled;
    compositorLog() << "[compositor] Window " << id
                    << (enabled ? " rendering enabled\n" : " rendering disabled\n");
}

void Compositor::requestFrame(uint32_t id) {
    WaylandClient* client = getWaylandClient(id);
    if (client == nullptr) {
        return;
    }
    client->request_frame();
    if (Vorel::Window* window = getWindow(id)) {
        window->framePending = true;
    }
}

void Compositor::processInputEvents() {
    // Pending creations and retired renderers are looked after on each pass, before new events
    // come in.
    pendingWindows.sweep();
    busyRenderers.collect();
    {
        // The scope has to close before the queued destroys run; inside it destroyWindow would
        // only queue them again.
        DeliveryScope pump(*this);
        if (const auto raw = rawSession.lock()) {
            raw->pump();
        } else {
            session->pump();
        }
    }
    // Teardown takes the windows with it, so the queued destroys need no turn of their own.
    if (closeRequested) {
        tearDown();
        return;
    }
    std::vector<uint32_t> due;
    // The list is swapped out first, so a hook that schedules another destroy does not change the
    // one being walked.
    due.swap(pendingDestroys);
    for (const uint32_t id : due) {
        destroyWindow(id);
    }
    presentLockFirstFrames();
}

// A lock window's first frame does not wait for drawing: the session is
// locked behind it already, and a script may wait for it (during its start,
// when nothing is drawn) before it draws anything.
void Compositor::presentLockFirstFrames() {
    for (const uint32_t id : lockFirstFrames.due(steadyClock())) {
        if (Vorel::Window* window = getWindow(id)) {
            // presentWindow returns early without this flag, and nothing else may have set it
            // before the first drawing.
            window->needsPresent = true;
            presentWindow(id);
        }
    }
}

bool Compositor::waitForEvents(int wakeFd, std::optional<double> timeoutSeconds) {
    // The choice matches the pump in processInputEvents: a live raw session is waited on in place
    // of the Wayland one.
    if (const auto raw = rawSession.lock()) {
        return raw->wait(wakeFd, timeoutSeconds);
    }
    return session->waitForEvents(wakeFd, timeoutSeconds);
}

void Compositor::scheduleWindowDestroy(uint32_t id) {
    // Unknown windows and ids already queued are ignored, so repeated requests lead to one
    // destroy.
    if (windowExists(id) &&
        std::find(pendingDestroys.begin(), pendingDestroys.end(), id) == pendingDestroys.end()) {
        pendingDestroys.push_back(id);
    }
}

void Compositor::destroyWindow(uint32_t id) {
    if (deliveries > 0) {
        scheduleWindowDestroy(id);
        return;
    }
    Vorel::Window* window = getWindow(id);
    // The insert fails for a window already on its way out, so a hook that destroys its own window
    // again returns here and does not recurse.
    if (window == nullptr || !beingDestroyed.insert(id).second) {
        return;
    }
    if (const auto output = getOutput(id)) {
        output->beforeDestroy();
        // Whoever still holds the output reaches the window no more.
        output->setCallbacks({});
    }
    // The hook may close the compositor; the record stays until teardown.
    if (windowDestroyedHook) {
        windowDestroyedHook(id);
    }
    // Key and client are unlinked after the hook, so the hook can still find them by window id.
    if (const auto key = windowKeys.find(id); key != windowKeys.end()) {
        keyWindows.erase(key->second);
        windowKeys.erase(key);
    }
    uint32_t clientId = 0;
    if (const auto client = windowClients.find(id); client != windowClients.end()) {
        clientId = client->second;
        windowClients.erase(client);
    }
    // Has to happen before the renderer is retired, as its Vulkan surface is taken out of it here.
    if (const auto client = clients.find(clientId); client != clients.end() && client->second) {
        keepReusableSurfaces(*window, *client->second);
    }
    releaseWindowResources(*window);
    // Frees the record, so the window pointer must not be used below; the steps that follow work
    // from ids.
    windows.erase(id);
    eraseWindowEntries(id);
    if (clientId != 0) {
        removeWaylandClient(clientId);
    }
    beingDestroyed.erase(id);
    compositorLog() << "[compositor] Destroyed window " << id << '\n';
    // A close asked for during the hook and still waiting is carried out now that the window's
    // entries are gone.
    if (closeRequested && !delivering()) {
        tearDown();
    }
}

// The Vulkan side goes first, while the surface it presents to still exists.
void Compositor::releaseWindowResources(Vorel::Window& window) {
    busyRenderers.retire(std::move(window.renderer));
}

// The swapchain goes before the surface is unmapped, so that nothing is
// presented to it once it is.
void Compositor::keepReusableSurfaces(Vorel::Window& window, WaylandClient& client) {
    if (!client.surface_reusable()) {
        return;
    }
    const WaylandClient::SurfaceRole role = client.surface_role();
    const VkSurfaceKHR vulkan =
        window.renderer ? window.renderer->cleanup_keeping_surface() : VK_NULL_HANDLE;
    // The Vulkan surface is kept together with the instance it belongs to, since it is valid only
    // there. Without a renderer it is null.
    KeptSurface kept(client.release_reusable_surface(), vulkan, window.instance);
    reusableSurfaces.keep(role, std::move(kept), *session);
}

void Compositor::eraseWindowEntries(uint32_t id) {
    // A new map keyed by window id needs its line here and in tearDown, or its entries outlive the
    // window.
    outputs.erase(id);
    leases.erase(id);
    rawBackOff.erase(id);
    rawFrameTimings.erase(id);
    lockFirstFrames.forget(id);
}

void Compositor::removeWaylandClient(uint32_t clientId) {
    // Drops the reference in the map; a client that is shared elsewhere lives on until its last
    // holder lets go.
    if (clients.erase(clientId) == 0) {
        return;
    }
    compositorLog() << "[compositor] Removed Wayland client with ID: " << clientId << '\n';
}

void Compositor::cleanup() {
    // Set even when the teardown has to wait, so lookups turn up no windows from this moment on.
    closeRequested = true;
    if (!delivering()) {
        tearDown();
    }
}

// Hooks run here see no windows left, and a cleanup they ask for is this one.
void Compositor::tearDown() {
    closeRequested = true;
    pendingWindows.clear();
    {
        // With this scope open, a destroy asked for by a hook goes to scheduleWindowDestroy, which
        // ignores it because windowExists is false while closing.
        DeliveryScope teardown(*this);
        for (auto& [id, output] : outputs) {
            // Outputs are detached before the first hook runs, so other holders cannot call back
            // into windows that are going away.
            output->setCallbacks({});
        }
        // Walks a copy of the ids, so the loop does not depend on the map staying unchanged while
        // hooks run.
        for (const uint32_t id : windowIds()) {
            if (windowDestroyedHook) {
                windowDestroyedHook(id);
            }
            if (Vorel::Window* window = findWindow(id)) {
                releaseWindowResources(*window);
            }
        }
        windows.clear();
        outputs.clear();
        leases.clear();
        rawBackOff.clear();
        rawFrameTimings.clear();
        lockFirstFrames.clear();
        windowClients.clear();
        keyWindows.clear();
        windowKeys.clear();
        pendingDestroys.clear();
    }
    // A device whose GPU work goes on keeps the instance it was made on.
    if (busyRenderers.abandon()) {
        waylandInstance.keepToProcessEnd();
    }
    // Clients and kept surfaces go after the renderers were retired or abandoned and before the
    // session they belong to is cleaned up.
    clients.clear();
    reusableSurfaces.clear(*session);
    displaySurfaceFormats.forget();
    session->cleanup();
    // Opens the compositor again: windows created after a teardown can be found as before.
    closeRequested = false;
}

} // namespace Tesk
