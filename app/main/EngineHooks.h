#pragma once

#include "app/Engine.h"
#include "app/main/LoopState.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Console;

namespace Vorel {
class Scripting;
class UserInterface;
class Window;
struct UiRegistry;
} // namespace Vorel

namespace Tesk {

class Compositor;
class MainLoopWake;

// The main program's hooks in the engine loop, its demand schedule and the
// start-up pump. They drain the script thread's queues, feed input and time
// to the UIs, render and present windows only when something changed, hand
// console lines to the script engine, flush the log, restart the scripts and
// stop them on quit. Everything here runs on the main thread.
class EngineHooks {
public:
    struct Targets {
        Vorel::Scripting& runtime;
        Vorel::Engine& engine;
        Compositor& compositor;
        Vorel::UiRegistry& uiRegistry;
        Console& console;
        MainLoopWake& wake;
        // Sets the run state to quit and wakes the loop; callable from any thread.
        std::function<void()> quitRequest;
        // The script thread's start step, for restarts.
        std::function<bool(Vorel::Scripting&)> bootstrap;
    };

    EngineHooks(LoopState& state, Targets targets);
    EngineHooks(const EngineHooks&) = delete;
    EngineHooks& operator=(const EngineHooks&) = delete;

    // Installs the tick, render, shutdown-ready, post-render, solve, update and
    // clean-up hooks in the engine; they refer to this object. Presentation is
    // paced from this moment until the first tick.
    void install();
    // The frame-needed, periodic-updates, next-deadline and wait callables.
    Vorel::Engine::DemandSchedule schedule();

    void tick(double time);
    void update(double step, double time);
    void solve(double step);
    void render(double time, double alpha);
    void postRender(double time, double alpha);
    bool shutdownReady();
    void cleanUp();

    bool frameNeeded();
    bool periodicUpdatesNeeded();
    double nextDeadline() const;
    void wait(std::optional<double> timeout);

    // Runs while startScriptThread waits for the bootstrap at start-up.
    void startupPump();

    // Queues the "ready" event for the script thread.
    void queueReadyEvent();

    // From now on a script thread that ends without a stop request makes the
    // loop quit with exit code 1.
    void watchScriptThreadEnd();

private:
    std::vector<uint32_t> windowIds() const;
    uint64_t drainMainSideQueues();
    void requestRawRedraws();
    void updateConsoleReading();
    bool rawSessionAlive() const;
    bool rawSessionWantsTermination() const;
    bool processInputReportingFailure();
    void quitWithError();
    void advanceUiInput();
    void followFastestRefreshRate();

    bool windowIsDrawable(const Vorel::Window& window) const;
    bool rawWindowWaits(uint32_t id, const Vorel::Window& window) const;
    void renderWindow(uint32_t id, double time, double alpha, bool continuous);
    // Large texture uploads go on a step per pass, whether the window draws or not.
    void advanceUploads(uint32_t id);
    bool uploadsPending() const;
    bool prepareAndDecideDraw(uint32_t id, Vorel::Window& window, Vorel::UserInterface& ui,
                              double time, bool continuous);
    bool keepsDrawing(Vorel::Window& window, Vorel::UserInterface& ui, double time) const;
    void drawWindow(uint32_t id, Vorel::Window& window, Vorel::UserInterface& ui);
    void pruneClosedWindowUis();
    bool windowWantsFrame(uint32_t id, const Vorel::Window& window, bool continuous);

    void presentWindows();
    void queueConsoleLines();
    void continueScriptRestart();
    void beginScriptStop();
    void passWhileStarting();
    void interruptStuckStart();

    std::optional<double> withUiInputDeadline(std::optional<double> timeout) const;

    LoopState& state;
    Targets targets;
    // A quit request met by a start of the script thread, at start-up or at a
    // restart: when it was first seen, and whether the bootstrap was aborted.
    struct StartInterruption {
        std::optional<std::chrono::steady_clock::time_point> quitSeen;
        bool aborted = false;
    };
    StartInterruption startInterruption;
    // The last tick ran queued main-side work.
    bool queuedWorkRan = false;
    // Set on the script thread.
    std::atomic<bool> scriptThreadEndedUnexpectedly{false};
};

} // namespace Tesk
