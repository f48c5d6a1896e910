#pragma once

#include <atomic>
#include <functional>

namespace Vorel {

// The script runtime. So far only its clock: script time in milliseconds,
// supplied by the main loop and continued smoothly between its ticks.
class Scripting {
public:
    // Any thread may wake the main loop through this callable.
    void setMainThreadWakeCallback(std::function<void()> wake);

    // Main thread, every tick: the engine time in milliseconds.
    void updateScriptTimeMs(double ms);
    // Any thread.
    double scriptTimeNowMs() const;

private:
    static double steadyNowMs();

    std::function<void()> mainThreadWake;
    std::atomic<bool> hasMainThreadWake{false};
    std::atomic<double> scriptTimeMs{0.0};
    std::atomic<double> scriptClockOffsetMs{0.0};
};

} // namespace Vorel
