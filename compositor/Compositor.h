#pragma once

#include "app/SteadyClock.h"
#include "compositor/BackendState.h"
#include "compositor/BusyRenderers.h"
#include "compositor/LockFirstFrames.h"
#include "compositor/PendingWindowCreation.h"
#include "compositor/PendingWindowTable.h"
#include "compositor/PlatformOutput.h"
#include "compositor/Published.h"
#include "compositor/RawBackOff.h"
#include "compositor/RawDisplaySession.h"
#include "compositor/RawFrameTiming.h"
#include "compositor/ReusableSurfaces.h"
#include "compositor/SharedVulkanInstance.h"
#include "compositor/Window.h"
#include "compositor/WindowProvider.h"
#include "renderer/FontLookupStart.h"
#include "renderer/SurfaceFormatCache.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class WaylandClient;
class WaylandSession;
struct wl_display;
struct wl_surface;

namespace Vorel {
class Assets;
}

namespace Tesk {

// The window compositor: owns every window with its renderer, presentation
// target and Wayland client, the process's Wayland session, and the
// reservation that keeps the process on one output backend. Main thread
// only, except where said otherwise.
class Compositor : public Vorel::WindowProvider {
public:
    using WindowResizedHook = std::function<void(uint32_t windowId, int32_t width, int32_t height)>;

    explicit Compositor(Vorel::Assets& assets);
    ~Compositor() override;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    bool initialize();
    // Tears down every window and the Wayland session; pending destructions
    // are dropped. Asked while events are delivered or a window is torn
    // down (a handler's doing), it only closes the compositor: from then on
    // every window is gone for its callers, and the teardown runs once the
    // delivery has unwound, so nothing still in use is freed under it.
    void cleanup();
    // True from a cleanup that had to wait until its teardown.
    bool closing() const { return closeRequested; }
    // Starts making the Vulkan instance the Wayland windows share, so that
    // the first window does not wait for the drivers to load. Any thread.
    void prepareVulkanInstance() { waylandInstance.startEarly(); }
    // Starts loading the font list, which the first text of a window would
    // otherwise wait for.
    void prepareFontLookup() { fontLookup.begin(); }

    // The registry.
    Vorel::Window* getWindow(uint32_t id) override;
    bool windowExists(uint32_t id) const;
    // Every window id, in the map's own order.
    std::vector<uint32_t> listWindows() const;
    Vorel::Assets& getAssets();
    // Null for an unknown window and for windows without a client (raw).
    WaylandClient* getWaylandClient(uint32_t id) const;
    // The window's presentation target, or empty.
    std::shared_ptr<PlatformOutput> getOutput(uint32_t id) const;
    bool isRawWindow(uint32_t id) const;
    // True for ids the compositor does not know.
    bool isWindowConfigured(uint32_t id) const;
    // One still RGBA image of an output (empty name: the selected one),
    // asked through the window's Wayland client; false for windows without
    // one and when the picture does not come.
    bool captureOutput(uint32_t id, const std::string& display, bool overlayCursor,
                       std::vector<uint8_t>& rgba, int& width, int& height) const;
    // The window's output refresh in whole hertz; 60 when the output reports
    // none, 0 without output or client.
    uint32_t getWindowRefreshHz(uint32_t id) const;
    const std::shared_ptr<WaylandSession>& waylandSession() const { return session; }

    // Window keys: a key names at most one window, a window has at most one key.
    void setWindowKey(uint32_t id, const std::string& key);
    // 0 when the key is unbound or its window is gone.
    uint32_t getWindowByKey(const std::string& key) const;

    // Size, scale and frames.
    void applyConfigure(uint32_t id, int width, int height);
    // False when the window is unknown or its surface cannot take the size.
    bool resizeWindow(uint32_t id, int width, int height);
    void updateWindowScale(uint32_t id, int bufferScale, float fractionalScale);
    void setWindowRenderingEnabled(uint32_t id, bool enabled);
    // Asks the window's Wayland client for a frame callback.
    void requestFrame(uint32_t id);
    // Presents a freshly drawn frame when the window and its output allow;
    // raw windows back off after failed presents.
    void presentWindow(uint32_t id);
    void presentWindow(uint32_t id, double nowMs);
    // Adds one raw present to the window's statistics and logs each second.
    void recordRawFrameTiming(uint32_t id, bool success, double presentStartMs,
                              double renderStartMs, double renderEndMs);
    // The running back-off of a raw window's presents, if any.
    std::optional<RawBackOff::Entry> rawPresentBackOff(uint32_t id) const;
    // Lock windows must show their first frame: until they do, their
    // presents back off, and after too many failures the window is given up
    // (held back, never presented; its owner destroys it). `outcome` hears
    // an empty reason once the first frame was shown, at once for a window
    // that showed it before, and the reason of a window given up or gone.
    void watchLockFirstFrame(uint32_t id);
    void awaitLockFirstFrame(uint32_t id, LockFirstFrames::Outcome outcome);

    // Events. Destruction requested while events are pumped waits for the
    // pump to return. Pumping may throw std::exception (a lost connection).
    void processInputEvents();
    // Blocks until backend events, wakeFd becoming readable, or the timeout
    // (seconds; none waits without limit). True when backend events arrived.
    bool waitForEvents(int wakeFd, std::optional<double> timeoutSeconds);

    // While one lives, destruction requests are only scheduled: backend
    // events are being delivered, and a handler may ask to destroy the very
    // window whose event runs. Scopes nest; the next event pump's end
    // destroys what was scheduled.
    class DeliveryScope {
    public:
        explicit DeliveryScope(Compositor& compositor);
        ~DeliveryScope();
        DeliveryScope(const DeliveryScope&) = delete;
        DeliveryScope& operator=(const DeliveryScope&) = delete;

    private:
        Compositor& compositor;
    };

    // Destruction. A window already being destroyed is left alone, so a
    // handler run by its teardown cannot destroy it a second time.
    void destroyWindow(uint32_t id);
    void scheduleWindowDestroy(uint32_t id);

    // The first window pins the process to its backend; an empty lease with
    // the reason in `error` when the other backend is pinned.
    std::shared_ptr<BackendState::Lease> reserveBackend(OutputBackend backend, std::string& error);

    // Two-phase creation of a window for an existing Wayland surface: the
    // first phase makes the record, instance and surface and lists the GPUs;
    // the second builds the renderer on one of them and registers the window.
    // An empty lease reserves the Wayland backend. `kept` holds the Vulkan
    // surface an earlier window left for this Wayland surface; empty, a new
    // one is made. Null, or 0, on failure.
    std::unique_ptr<PendingWindowCreation> prepareWindow(wl_display* display, wl_surface* surface,
                                                         int width, int height, int msaa,
                                                         bool transparent,
                                                         std::shared_ptr<BackendState::Lease> lease,
                                                         KeptSurface kept = {});
    // The surfaces a window of this role that went left, for a new window
    // of the role (its client adopts the Wayland surface); empty for none.
    KeptSurface takeReusableSurface(WaylandClient::SurfaceRole role) {
        return reusableSurfaces.take(role);
    }
    uint32_t finishWindow(std::unique_ptr<PendingWindowCreation>& creation,
                          VkPhysicalDevice device, const char* sourceLabel);
    // The first phase for a raw output: makes sure a raw session exists,
    // reserves the output and makes its surface. Null with the reason in
    // `error`; no window id is used then.
    std::unique_ptr<PendingWindowCreation> prepareRawWindow(const std::string& display,
                                                            std::optional<Point> position,
                                                            int msaa,
                                                            std::shared_ptr<BackendState::Lease> lease,
                                                            std::string& error);
    // The connected raw outputs; never creates the compositor's raw session.
    std::vector<OutputMetadata> discoverRaw(std::string& error);
    // Keyboard focus for, or a new layout origin of, a raw window's output;
    // false without a live raw session or when the session refuses.
    bool focusWindow(uint32_t id);
    bool positionWindow(uint32_t id, Point origin);
    uint32_t addWaylandClient(std::unique_ptr<WaylandClient> client);
    void attachClientToWindow(uint32_t windowId, uint32_t clientId);
    void removeWaylandClient(uint32_t clientId);

    // May be set from any thread; the main thread calls the whole hook
    // last published.
    void setWindowResizedHook(WindowResizedHook hook);

    // Windows between the creation phases, kept on the main thread.
    PendingWindowTable pendingWindows;
    // Every window, by id, iterated in the map's own order.
    std::unordered_map<uint32_t, std::unique_ptr<Vorel::Window>> windows;
    // Held weakly: the raw outputs keep the session alive, the compositor does not.
    std::weak_ptr<RawDisplaySession> rawSession;
    // Makes raw sessions; set before the first raw window.
    RawSessionFactory rawSessionFactory;
    // Called after the raw session re-scanned its displays.
    std::function<void()> displaysChangedHook;
    // Steady milliseconds: the time base of presentation and its back-off.
    std::function<double()> steadyClock = Vorel::steadyNowMs;
    // Terminal device for raw output; set before initialize.
    std::string rawTtyPath;
    // Called on the main thread with the id of a window that goes away.
    std::function<void(uint32_t windowId)> windowDestroyedHook;

private:
    // The registry as it is, also while the compositor is closing.
    Vorel::Window* findWindow(uint32_t id) const;
    std::vector<uint32_t> windowIds() const;
    bool delivering() const { return deliveries > 0 || !beingDestroyed.empty(); }
    void tearDown();
    void releaseWindowResources(Vorel::Window& window);
    // A Wayland window's surfaces stay for a later window of its role when
    // they can; then the renderer and the client are torn down.
    void keepReusableSurfaces(Vorel::Window& window, WaylandClient& client);
    uint32_t registerWindow(std::unique_ptr<PendingWindowCreation>& creation,
                            std::unique_ptr<Vorel::Window> window);
    void eraseWindowEntries(uint32_t id);
    void notifyResized(uint32_t id, int width, int height) const;
    bool waylandWindowPresentable(uint32_t id, const Vorel::Window& window) const;
    void presentLockFirstFrames();
    void logTransition(Vorel::Window& window, const Vorel::RendererResult& result) const;
    void presentRawWindow(uint32_t id, Vorel::Window& window,
                          const std::shared_ptr<PlatformOutput>& output, double nowMs);
    // Kind, stage and present bookkeeping of one result; true for a success.
    bool applyPresentResult(Vorel::Window& window, const std::shared_ptr<PlatformOutput>& output,
                            const Vorel::RendererResult& result, double nowMs);
    std::shared_ptr<RawDisplaySession> ensureRawSession();
    static std::unique_ptr<Vorel::Window> makeWindowRecord(uint32_t id, int width, int height);
    // Particles a window's GPU must be able to simulate.
    static constexpr uint32_t windowParticleCapacity = 65536;

    Vorel::Assets& assets;
    std::shared_ptr<WaylandSession> session;
    // Goes before the session, after the windows' surfaces on it.
    SharedVulkanInstance waylandInstance;
    BusyRenderers busyRenderers;
    ReusableSurfaces reusableSurfaces;
    // What the session's window surfaces offer, per GPU: asking a driver
    // may cost the connection objects that never go.
    Vorel::SurfaceFormatCache displaySurfaceFormats{Vorel::SurfaceFormatCache::Scope::Display};
    vkr::FontLookupStart fontLookup;
    std::unordered_map<uint32_t, std::shared_ptr<WaylandClient>> clients;
    uint32_t nextClientId = 1;
    std::unordered_map<uint32_t, uint32_t> windowClients;
    std::shared_ptr<BackendState> backendState = std::make_shared<BackendState>();
    std::unordered_map<uint32_t, std::shared_ptr<BackendState::Lease>> leases;
    std::unordered_map<uint32_t, std::shared_ptr<PlatformOutput>> outputs;
    uint32_t nextWindowId = 1;
    std::unordered_map<std::string, uint32_t> keyWindows;
    std::unordered_map<uint32_t, std::string> windowKeys;
    // Request order, no duplicates.
    std::vector<uint32_t> pendingDestroys;
    int deliveries = 0;
    std::unordered_set<uint32_t> beingDestroyed;
    bool closeRequested = false;
    RawBackOff rawBackOff;
    LockFirstFrames lockFirstFrames;
    std::unordered_map<uint32_t, RawFrameTiming> rawFrameTimings;
    Published<WindowResizedHook> windowResizedHook;
};

} // namespace Tesk
