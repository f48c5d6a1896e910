#pragma once

#include <cstdint>

namespace TeskTest {

// Millisecond timestamp for injected input events (monotonic clock, as
// real input devices report).
uint32_t eventTimeMs();

} // namespace TeskTest
