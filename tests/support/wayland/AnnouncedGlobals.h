#pragma once

#include <string>
#include <vector>

namespace TeskTest {

// The interface names a new client of WAYLAND_DISPLAY is offered, in the
// order they are announced; throws std::runtime_error without a display.
std::vector<std::string> announcedGlobals();

} // namespace TeskTest
