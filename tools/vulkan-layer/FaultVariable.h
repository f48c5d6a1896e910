#pragma once

#include "tools/vulkan-layer/FaultConfig.h"

#include <string>

namespace TeskVulkanLayer {

// Reads the faults variable of this copy of the layer, its text into
// `text`; false, with the reason on standard error, when it is malformed.
bool readFaultVariable(FaultConfig& config, std::string& text);

} // namespace TeskVulkanLayer
