#pragma once

#include "compositor/PlatformOutput.h"
#include "compositor/Window.h"
#include "compositor/WindowProvider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace Vorel {
class Assets;
}

namespace Tesk {

class RawSession;

// The window compositor: owns the windows and the display back end. No back
// end exists yet, so no window is ever created and only the main loop's wake
// descriptor can end a wait for events.
class Compositor : public Vorel::WindowProvider {
public:
    explicit Compositor(Vorel::Assets& assets);
    ~Compositor() override;
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // False when no display back end could be set up.
    bool initialize();
    // Tears down every window and the back-end session.
    void cleanup();

    Vorel::Window* getWindow(uint32_t id) override;
    // The window's output is ready to be drawn to.
    bool isWindowConfigured(uint32_t id) const;
    bool isRawWindow(uint32_t id) const;
    // The window's presentation target, or empty.
    std::shared_ptr<PlatformOutput> getOutput(uint32_t id) const;
    // Asks for a frame callback and marks the window frame-pending.
    void requestFrame(uint32_t id);
    // The refresh rate of the window's output mode; 60 when unknown.
    int32_t getWindowRefreshHz(uint32_t id) const;
    // Presents a freshly drawn frame when the output is due.
    void presentWindow(uint32_t id, double nowMs);
    // Pumps the back-end session; may throw std::exception.
    void processInputEvents();
    // Blocks until back-end input, wakeFd becoming readable, or the timeout
    // (seconds; none waits without limit). True when back-end events arrived.
    // Throws std::system_error when waiting fails.
    bool waitForEvents(int wakeFd, std::optional<double> timeoutSeconds);

    // Every window, by id, iterated in the map's own order.
    std::unordered_map<uint32_t, std::unique_ptr<Vorel::Window>> windows;
    // Held weakly: the raw outputs keep the session alive, the compositor does not.
    std::weak_ptr<RawSession> rawSession;
    // Terminal device for raw output; set before initialize.
    std::string rawTtyPath;
    // Called with the id of a window that goes away.
    std::function<void(uint32_t windowId)> windowDestroyedHook;
    // Called with the id and new size of a resized window.
    std::function<void(uint32_t windowId, int32_t width, int32_t height)> windowResizedHook;

private:
    // Passed on to the renderers of the windows, which read through it; the
    // compositor itself reads nothing.
    [[maybe_unused]] Vorel::Assets& assets;
};

} // namespace Tesk
