#pragma once

#include <cstdint>

namespace Tesk {

// C callers and scripts number the run states with quit (7) and script
// restart (6) swapped; anything unknown maps to running (3).
int32_t publicToInternalRunState(int32_t publicState);
int32_t internalToPublicRunState(int32_t internalState);

} // namespace Tesk
