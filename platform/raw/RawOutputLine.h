#pragma once

#include "compositor/OutputMetadata.h"

#include <string>

namespace Tesk {

// The debug line announcing a reserved output: name, size and refresh in
// hertz ("[raw-output] HDMI-A-1 1920x1080 @ 59.94 Hz").
std::string rawOutputLine(const OutputMetadata& metadata);

} // namespace Tesk
