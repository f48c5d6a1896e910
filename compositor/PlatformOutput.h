#pragma once

#include "compositor/OutputBackend.h"
#include "compositor/OutputCallbacks.h"
#include "compositor/OutputMetadata.h"
#include "app/TextInputState.h"

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <string>

namespace Tesk {

// The presentation target of one window: a Wayland surface or a raw
// display output. Main thread only.
class PlatformOutput {
public:
    PlatformOutput() = default;
    virtual ~PlatformOutput() = default;
    PlatformOutput(const PlatformOutput&) = delete;
    PlatformOutput& operator=(const PlatformOutput&) = delete;

    virtual OutputBackend backend() const = 0;
    virtual OutputMetadata metadata() const = 0;
    // A new Vulkan surface on the instance, or null.
    virtual VkSurfaceKHR createSurface(VkInstance instance) = 0;
    // Frames may be presented to it.
    virtual bool ready() const = 0;
    // A frame went out at that steady time.
    virtual void presented(double nowMs);
    virtual void beforeDestroy();
    // Whether a frame may be presented at that steady time in milliseconds;
    // outputs with their own refresh schedule answer by it.
    virtual bool presentationDue(double nowMs) const;
    virtual void setCallbacks(OutputCallbacks callbacks);
    virtual bool setCursor(const std::string& name);
    virtual void setPointerEvents(bool enabled);
    virtual void setKeyboardInteractivity(std::uint32_t mode);
    // The text field that has focus; false for a state that cannot be
    // sent. The base only checks it.
    virtual bool setTextInput(TextInputState state, bool newFocus);

protected:
    OutputCallbacks callbacks;
};

} // namespace Tesk
