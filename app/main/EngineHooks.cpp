#include "app/main/EngineHooks.h"

#include "app/Console.h"
#include "app/Debug.h"
#include "app/Logger.h"
#include "app/ProfileScope.h"
#include "app/SteadyClock.h"
#include "app/main/MainLoopWake.h"
#include "app/main/WindowUi.h"
#include "compositor/Compositor.h"
#include "images/WindowFrame.h"
#include "modules/ui/UserInterfaceInternal.h"
#include "native/UiProviderRegistry.h"
#include "platform/raw/RawSession.h"
#include "scripting/Scripting.h"
#include "ui/UiRegistry.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <limits>
#include <utility>

namespace Tesk {

namespace {

using Vorel::Engine;
using Vorel::ProfileScope;

const std::string profileCategory = "tesk:main";
constexpr int64_t drainBudgetNs = 2'000'000;
// How long a bootstrap may still run after a quit request during start-up
// before its script code is aborted.
constexpr auto startQuitGrace = std::chrono::milliseconds(250);
// How long the loop looks for more work before it sleeps, after a pass that
// ran queued work: a script that keeps calling sends its next call within
// microseconds, sooner than a sleep and a wake-up would take.
constexpr auto moreWorkSpin = std::chrono::microseconds(50);

using Vorel::steadyNowMs;

void reportError(const std::exception& error) {
    std::cerr << error.what() << '\n';
}

void evaluateConsoleLine(Vorel::Scripting& runtime, const std::string& line) {
    try {
        runtime.context().eval(line, "<console>", JS_EVAL_TYPE_GLOBAL);
    } catch (const qjs::exception& failure) {
        Vorel::Scripting::printJSException(failure.context());
    }
}

} // namespace

EngineHooks::EngineHooks(LoopState& state, Targets targets)
    : state(state)
    , targets(std::move(targets)) {}

void EngineHooks::install() {
    state.tickSteadyMs = steadyNowMs();
    Engine& engine = targets.engine;
    engine.tickHook = [this](double& time) { tick(time); };
    engine.renderHook = [this](double& time, double& alpha) { render(time, alpha); };
    engine.shutdownReady = [this] { return shutdownReady(); };
    engine.postRenderHook = [this](double& time, double& alpha) { postRender(time, alpha); };
    engine.solveHook = [this](double& step) { solve(step); };
    engine.updateHook = [this](double& step, double& time) { update(step, time); };
    engine.cleanupHook = [this] { cleanUp(); };
}

Engine::DemandSchedule EngineHooks::schedule() {
    return {[this] { return frameNeeded(); }, [this] { return periodicUpdatesNeeded(); },
            [this] { return nextDeadline(); },
            [this](std::optional<double> timeout) { wait(timeout); }};
}

void EngineHooks::queueReadyEvent() {
    targets.runtime.enqueueScriptThreadTask(
        [](Vorel::Scripting& runtime) { runtime.trigger("ready"); }, "engine.readyTrigger");
}

void EngineHooks::watchScriptThreadEnd() {
    targets.runtime.setUnexpectedExitHandler([this] {
        scriptThreadEndedUnexpectedly = true;
        targets.quitRequest();
    });
}

std::vector<uint32_t> EngineHooks::windowIds() const {
    return targets.compositor.listWindows();
}

// ---- tick ----

void EngineHooks::tick(double time) {
    state.tickSteadyMs = steadyNowMs();
    targets.runtime.updateScriptTimeMs(time * 1000.0);
    queuedWorkRan = drainMainSideQueues() > 0;
    if (queuedWorkRan) {
        state.frameRequested = true;
        requestRawRedraws();
    }
    updateConsoleReading();
    {
        ProfileScope scope(profileCategory, "inputEvents");
        if (!processInputReportingFailure()) {
            quitWithError();
        }
        if (rawSessionWantsTermination()) {
            targets.engine.state = Engine::QuitRequested;
        }
        advanceUiInput();
    }
    followFastestRefreshRate();
}

// The three drains share one time budget, in this order.
uint64_t EngineHooks::drainMainSideQueues() {
    Vorel::Scripting& runtime = targets.runtime;
    int64_t budget = drainBudgetNs;
    uint64_t ran = runtime.processProcessThreadTasks(0, &budget);
    ran += runtime.processMainThreadTasks(0, &budget);
    ran += runtime.processMainThreadPostSyncTasks(0, &budget);
    return ran;
}

void EngineHooks::requestRawRedraws() {
    for (const uint32_t id : windowIds()) {
        if (targets.compositor.isRawWindow(id)) {
            targets.compositor.getWindow(id)->redrawWanted = true;
        }
    }
}

// A raw session owns the terminal, so standard input is left alone meanwhile.
void EngineHooks::updateConsoleReading() {
    targets.console.setReadingEnabled(!rawSessionAlive());
}

bool EngineHooks::rawSessionAlive() const {
    return targets.compositor.rawSession.lock() != nullptr;
}

bool EngineHooks::rawSessionWantsTermination() const {
    const auto session = targets.compositor.rawSession.lock();
    return session && session->terminationRequested();
}

bool EngineHooks::processInputReportingFailure() {
    try {
        targets.compositor.processInputEvents();
        return true;
    } catch (const std::exception& error) {
        reportError(error);
        return false;
    }
}

void EngineHooks::quitWithError() {
    state.loopExitCode = 1;
    targets.engine.state = Engine::QuitRequested;
}

// Over a copy of the map: recognisers may add or remove registry entries.
void EngineHooks::advanceUiInput() {
    const auto uis = targets.uiRegistry.windows;
    const double now = steadyNowMs();
    for (const auto& [id, ui] : uis) {
        ui->input.advance(*ui, now);
    }
}

void EngineHooks::followFastestRefreshRate() {
    int32_t fastest = 0;
    for (const uint32_t id : windowIds()) {
        fastest = std::max(fastest, static_cast<int32_t>(targets.compositor.getWindowRefreshHz(id)));
    }
    if (fastest >= 1 && fastest != targets.engine.targetFps) {
        targets.engine.targetFps = fastest;
    }
}

// ---- update and solve ----

void EngineHooks::update(double step, double time) {
    targets.runtime.nativeModules().scriptUpdate(time, step);
    // Only a pending restart turns into running: a quit requested meanwhile stays.
    int32_t restart = Engine::ScriptRestartRequested;
    if (targets.engine.state.compare_exchange_strong(restart, Engine::Running)) {
        state.restartPending = true;
    }
}

void EngineHooks::solve(double) {
    targets.runtime.nativeModules().engineSolve();
}

// ---- render ----

void EngineHooks::render(double time, double alpha) {
    {
        ProfileScope scope(profileCategory, "nativeRender");
        targets.runtime.nativeModules().engineRender();
    }
    const bool continuous = targets.runtime.nativeModules().needsContinuousRendering();
    for (const uint32_t id : windowIds()) {
        advanceUploads(id);
        renderWindow(id, time, alpha, continuous);
    }
    pruneClosedWindowUis();
    state.frameRequested = false;
}

bool EngineHooks::windowIsDrawable(const Vorel::Window& window) const {
    return window.renderer && window.presentable && window.renderingEnabled;
}

// A raw output takes a new frame only once the previous one was presented
// and its refresh schedule is due.
bool EngineHooks::rawWindowWaits(uint32_t id, const Vorel::Window& window) const {
    if (!targets.compositor.isRawWindow(id)) {
        return false;
    }
    const auto output = targets.compositor.getOutput(id);
    return window.needsPresent || (output && !output->presentationDue(state.tickSteadyMs));
}

void EngineHooks::renderWindow(uint32_t id, double time, double alpha, bool continuous) {
    Vorel::Window* window = targets.compositor.getWindow(id);
    if (!window || !windowIsDrawable(*window)) {
        return;
    }
    // Also for a frame that waits to be presented: it is drawn at the latest time.
    window->renderer->setFrameTime(time);
    if (!targets.compositor.isWindowConfigured(id) || rawWindowWaits(id, *window)) {
        return;
    }
    const auto ui = Tesk::WindowFrame::begin(id, *window, targets.uiRegistry,
                                             &targets.runtime.nativeModules(), time, alpha);
    if (prepareAndDecideDraw(id, *window, *ui, time, continuous)) {
        drawWindow(id, *window, *ui);
    }
    if (window->renderer->texturePool) {
        window->renderer->texturePool->tick_cleanup();
    }
}

void EngineHooks::advanceUploads(uint32_t id) {
    Vorel::Window* window = targets.compositor.getWindow(id);
    if (window && window->renderer && window->renderer->texturePool) {
        window->renderer->texturePool->advance_streams();
    }
}

bool EngineHooks::uploadsPending() const {
    for (const uint32_t id : windowIds()) {
        const Vorel::Window* window = targets.compositor.getWindow(id);
        if (window && window->renderer && window->renderer->texturePool &&
            window->renderer->texturePool->is_streaming()) {
            return true;
        }
    }
    return false;
}

bool EngineHooks::prepareAndDecideDraw(uint32_t id, Vorel::Window& window, Vorel::UserInterface& ui,
                                       double time, bool continuous) {
    const bool redraw = window.redrawWanted;
    const bool prepare = state.frameRequested || redraw || ui.animationNeedsFrame ||
                         ui.scrollNeedsFrame || continuous;
    if (!prepare) {
        return window.renderer->particlesNeedFrame(time);
    }
    uint64_t hash = 0;
    {
        ProfileScope scope(profileCategory, "uiPrepareAndHash");
        hash = ui.prepareAndComputeCombinedHash(time);
    }
    const bool changed = hash != window.uiStateHash;
    if (changed) {
        Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
            << "[win-hash] window=" << id << " change: " << window.uiStateHash << " -> " << hash
            << '\n';
        window.uiStateHash = hash;
    }
    if (redraw) {
        if (window.uiStateHash != 0) {
            Vorel::Debug::stream(Vorel::Debug::Channel::Compositor)
                << "[win-render] window=" << id << " reason=forced (first/resize)\n";
        }
        return true;
    }
    return changed || keepsDrawing(window, ui, time);
}

bool EngineHooks::keepsDrawing(Vorel::Window& window, Vorel::UserInterface& ui, double time) const {
    return ui.animationNeedsFrame || ui.scrollNeedsFrame ||
           window.renderer->particlesNeedFrame(time);
}

void EngineHooks::drawWindow(uint32_t id, Vorel::Window& window, Vorel::UserInterface& ui) {
    ProfileScope scope(profileCategory, "uiDraw");
    Tesk::WindowFrame::draw(targets.compositor, id, window, ui);
}

// UIs whose window left the compositor without the window-closed callback.
void EngineHooks::pruneClosedWindowUis() {
    std::vector<uint32_t> closed;
    for (const auto& [id, ui] : targets.uiRegistry.windows) {
        if (!targets.compositor.windowExists(id)) {
            closed.push_back(id);
        }
    }
    for (const uint32_t id : closed) {
        forgetWindowUi(targets.uiRegistry, id);
    }
}

// ---- after the frame ----

void EngineHooks::postRender(double, double) {
    presentWindows();
    queueConsoleLines();
    {
        ProfileScope scope(profileCategory, "flushLogs");
        flushLogsToConsole();
    }
    if (state.restartPending && !state.shutdownStarted) {
        continueScriptRestart();
    }
}

void EngineHooks::presentWindows() {
    ProfileScope scope(profileCategory, "presentWindows");
    for (const uint32_t id : windowIds()) {
        targets.compositor.presentWindow(id, state.tickSteadyMs);
    }
}

// An empty line ends this drain; the lines after it wait for the next one.
void EngineHooks::queueConsoleLines() {
    while (auto line = targets.console.listenRaw()) {
        targets.runtime.enqueueScriptThreadTask(
            [line = std::move(*line)](Vorel::Scripting& runtime) {
                evaluateConsoleLine(runtime, line);
            },
            "console.eval");
    }
}

// Steps through the restart one loop iteration at a time, so that the loop
// keeps running while the old script thread ends.
void EngineHooks::continueScriptRestart() {
    Vorel::Scripting& runtime = targets.runtime;
    if (!state.restartStopIssued) {
        state.restartStopIssued = true;
        beginScriptStop();
    }
    if (!runtime.finishScriptStop()) {
        return;
    }
    state.restartPending = false;
    state.restartStopIssued = false;
    runtime.nativeModules().shutdownEngine();
    runtime.clearState();
    startInterruption = {};
    if (runtime.startScriptThread(targets.bootstrap, [this] { passWhileStarting(); })) {
        queueReadyEvent();
    } else {
        targets.engine.state = Engine::QuitRequested;
    }
}

// The stop also aborts script code that never returns, so a quit is not held
// up by a script stuck in a loop.
void EngineHooks::beginScriptStop() {
    Vorel::Scripting& runtime = targets.runtime;
    runtime.closeProcessThreadTasks();
    targets.uiRegistry.clearState();
    runtime.enqueueScriptThreadTask(
        [](Vorel::Scripting& runtime) {
            Module::UserInterfaceInternal::clearCallbackContextsForScripting(runtime);
        },
        "tesk.releasePresentationCallbacks", true);
    runtime.requestScriptStop();
}

bool EngineHooks::shutdownReady() {
    if (!state.shutdownStarted) {
        state.shutdownStarted = true;
        beginScriptStop();
    }
    if (!targets.runtime.finishScriptStop()) {
        return false;
    }
    if (scriptThreadEndedUnexpectedly) {
        state.loopExitCode = 1;
    }
    return true;
}

void EngineHooks::cleanUp() {
    targets.runtime.nativeModules().shutdownEngine();
    targets.runtime.nativeModules().destroy();
    Vorel::clearScopedUiProvider(&targets.runtime);
}

// ---- the demand schedule ----

bool EngineHooks::frameNeeded() {
    if (uploadsPending()) {
        return true;
    }
    const bool continuous = targets.runtime.nativeModules().needsContinuousRendering();
    for (const uint32_t id : windowIds()) {
        const Vorel::Window* window = targets.compositor.getWindow(id);
        if (window && windowWantsFrame(id, *window, continuous)) {
            return true;
        }
    }
    return false;
}

bool EngineHooks::windowWantsFrame(uint32_t id, const Vorel::Window& window, bool continuous) {
    if (!windowIsDrawable(window) || window.width <= 0 || window.height <= 0 ||
        !targets.compositor.isWindowConfigured(id)) {
        return false;
    }
    const std::shared_ptr<Vorel::UserInterface> ui = targets.uiRegistry.get(id);
    return state.frameRequested || window.redrawWanted || window.needsPresent || continuous ||
           (ui && (ui->animationNeedsFrame || ui->scrollNeedsFrame)) ||
           window.renderer->particlesNeedFrame(targets.engine.getTime());
}

bool EngineHooks::periodicUpdatesNeeded() {
    return targets.runtime.nativeModules().needsPeriodicUpdates() ||
           targets.engine.state == Engine::ScriptRestartRequested;
}

// Script timers set no deadline here: the script thread times them itself,
// and whatever a timer's callback asks of the main loop wakes it.
double EngineHooks::nextDeadline() const {
    return std::numeric_limits<double>::infinity();
}

void EngineHooks::wait(std::optional<double> timeout) {
    // Work announced since the last wait is taken at once; the backend's
    // events are still read.
    if (!targets.wake.prepareSleep(queuedWorkRan ? moreWorkSpin : std::chrono::nanoseconds(0))) {
        timeout = 0.0;
    }
    try {
        if (targets.compositor.waitForEvents(targets.wake.descriptor(),
                                             withUiInputDeadline(timeout))) {
            state.frameRequested = true;
        }
    } catch (const std::exception& error) {
        reportError(error);
        quitWithError();
    }
    targets.wake.finishSleep();
}

// The earliest pending gesture deadline shortens the wait.
std::optional<double> EngineHooks::withUiInputDeadline(std::optional<double> timeout) const {
    std::optional<double> earliest;
    for (const auto& [id, ui] : targets.uiRegistry.windows) {
        if (const auto deadline = ui->input.deadline()) {
            earliest = std::min(earliest.value_or(*deadline), *deadline);
        }
    }
    if (!earliest) {
        return timeout;
    }
    const double remaining = std::max(0.0, (*earliest - steadyNowMs()) / 1000.0);
    return timeout ? std::min(remaining, *timeout) : remaining;
}

// ---- start-up ----

void EngineHooks::startupPump() {
    updateConsoleReading();
    if (!processInputReportingFailure()) {
        state.startAborted = true;
        state.startExitCode = 1;
    }
    if (rawSessionWantsTermination()) {
        state.startAborted = true;
    }
    passWhileStarting();
    if (startInterruption.aborted) {
        state.startAborted = true;
    }
}

// What a start at a restart shares with the one at start-up: the bootstrap's
// rows are printed as they come, and a quit request is answered.
void EngineHooks::passWhileStarting() {
    flushLogsToConsole();
    if (targets.engine.state == Engine::QuitRequested) {
        interruptStuckStart();
    }
}

// A bootstrap that finishes soon after a quit request is let through (the
// loop then quits normally); one that is still running after the grace time
// is taken to be stuck and its script code is aborted.
void EngineHooks::interruptStuckStart() {
    const auto now = std::chrono::steady_clock::now();
    if (!startInterruption.quitSeen) {
        startInterruption.quitSeen = now;
    }
    if (startInterruption.aborted || now - *startInterruption.quitSeen < startQuitGrace) {
        return;
    }
    startInterruption.aborted = true;
    targets.runtime.requestScriptStop();
}

} // namespace Tesk
