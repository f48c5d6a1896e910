#pragma once

#include "renderer/VulkanDeviceCandidate.h"
#include "scripting/qjs/Value.h"

#include <optional>
#include <string>
#include <vector>

namespace Vorel {

class Scripting;

// The window waiting for a GPU, as a device selector is told about it.
struct DeviceSelectionWindow {
    std::string runtimeName;
    std::string title;
    std::optional<std::string> role;
    int logicalWidth = 0;
    int logicalHeight = 0;
    bool fullscreen = false;
    bool transparent = false;
    std::optional<std::string> display;
};

// The plain-data object a script's deviceSelector receives: the window, the
// preferred candidate's id ("" when none is suitable) and every candidate
// (script thread).
qjs::Value vulkanDeviceSelectionRequestToJs(Scripting& runtime, const DeviceSelectionWindow& window,
                                            const std::vector<VulkanDeviceCandidate>& candidates);

} // namespace Vorel
