#pragma once

#include <cstdint>

namespace Vorel {

// The steady clock's time since its epoch: the time base of presentation
// pacing, UI input deadlines, the script clock and script interrupts.
double steadyNowMs();
int64_t steadyNowNs();

} // namespace Vorel
