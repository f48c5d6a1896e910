#pragma once

#include "tools/test-compositor/control/CompositorControl.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The run of a benchmark of the real executable's UI on a test compositor of
// its own, with the element-making plugin loaded.

using UiBenchMode = std::function<bool(TeskTest::CompositorControl&)>;

// The executable's arguments for running the bench script's `mode`, with
// the native modules of `moduleDirectory`.
std::vector<std::string> uiScriptArguments(const std::string& mode,
                                           const std::string& moduleDirectory =
                                               TESK_ELEMENT_MAKER_DIR);

// Runs the chosen modes in order, every one of `known` when none is chosen,
// on a 640 x 480 output of the test compositor with lavapipe given the
// presentation extensions the renderer needs; the load of the machine is
// printed first. Each mode's window is gone before the next starts. The exit
// status: 0 when every mode succeeded.
int runUiBenchModes(std::vector<std::string> chosen,
                    const std::vector<std::pair<std::string, UiBenchMode>>& known);
