#pragma once

#include <cstdint>

namespace Tesk {

// What the engine hooks share between loop iterations; main thread only.
struct LoopState {
    // A frame has been asked for since the last render hook.
    bool frameRequested = true;
    // Returned after a normal loop end.
    int32_t loopExitCode = 0;
    // Steady milliseconds of the current tick; paces presentation.
    double tickSteadyMs = 0.0;
    // A script restart was asked for and is not finished.
    bool restartPending = false;
    // The script stop of the pending restart was requested.
    bool restartStopIssued = false;
    // The shutdown-ready hook began stopping the script runtime.
    bool shutdownStarted = false;
    // Set by the start-up pump: the start must be abandoned.
    bool startAborted = false;
    int32_t startExitCode = 0;
};

} // namespace Tesk
