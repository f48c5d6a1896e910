#pragma once

#include <cstdint>

namespace Tesk {

// The two ways a process can reach a screen; one process uses one of them.
enum class OutputBackend : std::int32_t { Wayland = 0, Raw = 1 };

} // namespace Tesk
