#pragma once

#include "bench/compositor/BenchHarness.h"

namespace TeskBench {

// Output hot-plug cycles with a toplevel and a bar, scales 1, 1.5 and 2 in
// turn. On the test compositor each cycle adds an output, makes a bar on it,
// moves the toplevel there, checks both windows' pixels, removes the output
// and destroys the bar. sway cannot remove outputs: there each cycle sets the
// output's scale and makes, draws and destroys the bar.
bool runHotplugSoak(BenchHarness& harness, long cycles);

// Configures of a toplevel as an interactive resize sends them, ten between
// two frames (on sway one: it holds each back until the frame for the one
// before); every swapchain build must belong to a presented frame.
bool runResizeSoak(BenchHarness& harness, long resizes);

} // namespace TeskBench
