/*
 * Takes whole milliseconds from the steady clock and keeps the low 32 bits, wrapping after about
 * 49.7 days.
 */
#include "tools/input-injector/EventTime.h"

#include <chrono>

namespace TeskTest {

uint32_t eventTimeMs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace TeskTest
