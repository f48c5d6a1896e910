#pragma once

#include <cstdint>

namespace Vorel {

// The eased value of a fraction t in [0, 1]; values outside 1..12 are linear.
double ease(std::int32_t easing, double t);

} // namespace Vorel
