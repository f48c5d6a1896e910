#pragma once

#include "app/Angle.h"

#include <cstdint>

// The process-wide pseudo-random generator (MT19937), seeded once from the
// platform's random device before main. Safe to call from any thread.
namespace Utility::Random {

void seed(std::uint32_t value);
// Uniform in [a, b], both included; the bounds may be given in either order.
std::int32_t getInt(std::int32_t a, std::int32_t b);
// Uniform in [a, b): a included, b excluded up to rounding.
float getFloat(float a, float b);
// base plus a uniform offset in [-spread, spread) degrees; tag 1.
Angle getAngle(const Angle& base, float spreadDegrees);

} // namespace Utility::Random
