#pragma once

#include "app/Point.h"
#include "ui/UiInput.h"

#include <cstdint>
#include <string>

namespace Vorel {

class VulkanRenderer;

// The element tree of one window with its canvas and input. No element can
// be created yet: a UI holds its sizes and clock and draws nothing.
class UserInterface {
public:
    enum class UiScaleMode : int32_t {
        Fixed = 0,
        Expand = 1,
        MatchWidth = 2,
        MatchHeight = 3,
    };

    // The window's size in pixels.
    explicit UserInterface(Point outputSize);

    void setOutputSize(Point size);
    void setUiScaling(Point designSize, UiScaleMode mode);

    // Prepares the frame at that time (seconds) and returns the UI state
    // hash; clears both needs-frame flags first.
    uint64_t prepareAndComputeCombinedHash(double frameTime);
    // Queues the draws of the prepared frame on the window's renderer.
    void drawPrepared(VulkanRenderer& renderer);
    // Ends the interactions of one element (-1 for all) and owner key (null for any).
    void cancelInput(const std::string& reason, int32_t elementId, const void* owner);

    // Current UI time in seconds.
    double time = 0.0;
    bool animationNeedsFrame = false;
    bool scrollNeedsFrame = false;
    UiInput input;

    Point outputSize;
    Point designSize{1920.0f, 1080.0f};
    UiScaleMode scaleMode = UiScaleMode::Fixed;
};

} // namespace Vorel
