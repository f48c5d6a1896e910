#pragma once

#include "app/Point.h"
#include "compositor/OutputMetadata.h"
#include "compositor/PlatformOutput.h"
#include "compositor/RawInputDevice.h"

#include <vulkan/vulkan_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vorel {
class VulkanRenderer;
}

namespace Tesk {

// What the compositor needs of the raw display backend: the session that
// owns the terminal, the DRM outputs and their input. The raw backend
// implements it; every output it hands out keeps the session alive. Main
// thread only, except terminationRequested.
class RawDisplaySession {
public:
    virtual ~RawDisplaySession() = default;

    // Reserves the connected output `display` selects (empty: the session's
    // choice) at the layout position; null with the reason in `error`.
    virtual std::shared_ptr<PlatformOutput> prepare(const std::string& display,
                                                    std::optional<Point> position,
                                                    std::string& error) = 0;
    // The session's own instance; raw windows borrow it and never destroy it.
    virtual VkInstance instance() const = 0;
    // The GPU that drives one of the session's outputs (null for another).
    virtual VkPhysicalDevice physicalDevice(const PlatformOutput& output) const = 0;
    // The connected outputs; empty with the reason in `error` on failure.
    virtual std::vector<OutputMetadata> discover(std::string& error) = 0;
    // Called after a re-scan of the displays (hot-plug, terminal re-acquired).
    virtual void setDisplaysChanged(std::function<void()> callback) = 0;
    // One pass of the session's events; output callbacks run inside it.
    virtual void pump() = 0;
    // Blocks until wakeFd, raw events or the timeout (seconds; none: no
    // limit); true when raw events arrived.
    virtual bool wait(int wakeFd, std::optional<double> timeoutSeconds) = 0;
    // Installs the output's software cursor as the renderer's overlay for
    // the next frame when the pointer is on that output.
    virtual void drawCursor(const std::shared_ptr<PlatformOutput>& output,
                            Vorel::VulkanRenderer& renderer) = 0;
    // Gives keyboard focus to the preferred output when no live output
    // holds it; a newly finished raw window asks for this.
    virtual void ensureFocus() = 0;
    // Gives keyboard focus to one of the session's outputs; false when
    // refused (not its output, not ready, or taking no keyboard).
    virtual bool focus(const std::shared_ptr<PlatformOutput>& output) = 0;
    // Moves one of the session's outputs in the layout; false when refused
    // (not its output, out of range, or overlapping another).
    virtual bool position(const std::shared_ptr<PlatformOutput>& output, Point origin) = 0;
    // The input devices, in the session's order.
    virtual std::vector<RawInputDevice> devices() const = 0;
    // Binds a pointer or touch device to a display (empty: unbinds it);
    // false for an unknown device or display.
    virtual bool mapDevice(const std::string& deviceId, const std::string& displayId) = 0;
    // True once the session caught a quit request (any thread).
    virtual bool terminationRequested() const = 0;
};

// Makes the raw session for a terminal path (empty: none). app/main
// supplies it; without one there is no raw output.
using RawSessionFactory = std::function<std::shared_ptr<RawDisplaySession>(const std::string&)>;

} // namespace Tesk
