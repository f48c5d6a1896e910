/*
 * Drives the application's hooks from one of two loops that share engine time, run state and the
 * quit test. runOnDemand does at most one update and one frame per pass, then sleeps until the
 * earliest deadline or an event. run instead polls with short pauses and turns elapsed
 * microseconds into fixed steps through accumulators. Hooks receive the engine time by reference
 * and may change or reset it, so the loops read it again after calling them. Both loops end with
 * cleanupHook once a requested quit is confirmed by shutdownReady.
 */
#include "app/Engine.h"

#include "app/ProfileScope.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

namespace Vorel {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

// runOnDemand's fixed step: the double nearest to 1/30 s.
constexpr double demandStep = 1.0 / 30.0;
// While a quit waits for shutdownReady, it is polled at least this often.
constexpr double quitPollSeconds = 0.01;
// Infinity loses every std::min against a real deadline; waitTimeout turns it into a wait without
// a timeout.
constexpr double noDeadline = std::numeric_limits<double>::infinity();

// run() keeps its own, slightly shorter, literal step.
constexpr double fixedStep = 0.033333;
constexpr int64_t fixedStepMicros = 33'333;
// One microsecond short of a step, so carried time alone cannot trigger another one.
constexpr int64_t maxCarriedMicros = fixedStepMicros - 1;
constexpr int maxStepsPerIteration = 4;
constexpr double alphaStepMicros = 100'000.0 / 3.0;
constexpr int64_t statsWindowMicros = 999'999;
constexpr long idleSleepNanos = 100'000;

double secondsBetween(Engine::Clock::time_point from, Engine::Clock::time_point to) {
    return static_cast<double>(duration_cast<nanoseconds>(to - from).count()) / 1e9;
}

int64_t wholeMicrosBetween(Engine::Clock::time_point from, Engine::Clock::time_point to) {
    // Fractions of a microsecond are cut off, and an injected clock that runs backwards counts as
    // no elapsed time.
    return std::max<int64_t>(0, duration_cast<microseconds>(to - from).count());
}

// A signal must not shorten the pause, so an interrupted sleep goes on with what is left.
void pauseBriefly() {
    std::this_thread::yield();
    timespec remaining{0, idleSleepNanos};
    // nanosleep writes the unslept time back into the same struct, which the next try then uses.
    while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
    }
}

} // namespace

Engine::Engine(ClockSource clockSource)
    : clock(std::move(clockSource)) {
    timeReference = clock();
}

Engine::~Engine() {
    cleanUp();
}

void Engine::resetTime() {
    time = 0.0;
    // rebaseClock continues from this instant when it notices that time has dropped.
    timeReference = clock();
    alpha = 0.0;
}

void Engine::update(double& step, double& updateTime) {
    if (!isState(UpdatesSuspended)) {
        updateHook(step, updateTime);
    }
}

void Engine::solve(double& step) {
    if (!isState(UpdatesSuspended)) {
        solveHook(step);
    }
}

void Engine::render(double& renderTime, double& renderAlpha) {
    if (isState(RenderingSuspended)) {
        return;
    }
    // The demand-driven loop bypasses this method and calls both hooks itself, because there the
    // post-render hook runs even on passes without a frame.
    renderHook(renderTime, renderAlpha);
    postRenderHook(renderTime, renderAlpha);
}

bool Engine::quitConfirmed() {
    // shutdownReady is asked only after a quit request, and may refuse for many passes; the loop
    // keeps running until it agrees.
    return isState(QuitRequested) && shutdownReady();
}

void Engine::tick() {
    ProfileScope scope(name, "tick");
    tickHook(time);
}

// ---- demand-driven loop ----

void Engine::runOnDemand(const DemandSchedule& schedule) {
    // Both due times start at the current time, so the first wanted update and frame run without
    // delay.
    DemandCursor cursor{timeReference, time, time};
    while (runDemandIteration(schedule, cursor)) {
    }
    cleanupHook();
}

bool Engine::runDemandIteration(const DemandSchedule& schedule, DemandCursor& cursor) {
    if (quitConfirmed()) {
        return false;
    }
    // This instant, taken before any hook runs, becomes the next reference, so the time spent in
    // this pass is counted by the next one.
    const auto now = advanceClock(cursor.reference);
    tick();
    if (quitConfirmed()) {
        return false;
    }
    const double updateCandidate = updateIfDue(schedule, cursor.nextUpdate);
    const double timeBeforeFrame = renderIfDue(schedule, cursor.nextFrame);
    double noAlpha = 0.0;
    postRenderHook(time, noAlpha);
    if (quitConfirmed()) {
        return false;
    }
    // Must follow the post-render hook, which may reset the clock, and precede the timeout
    // calculation, which measures from the new reference.
    rebaseClock(cursor, now, updateCandidate, timeBeforeFrame);
    const auto timeout = waitTimeout(earliestDeadline(schedule, cursor), cursor.reference);
    ProfileScope scope(name, "idleWait");
    schedule.wait(timeout);
    return true;
}

Engine::Clock::time_point Engine::advanceClock(Clock::time_point reference) {
    const auto now = clock();
    time += secondsBetween(reference, now);
    return now;
}

// Returns when the next update is due. No catch-up: one step at most, however long
// the iteration was; while no updates are wanted the due time follows the clock.
double Engine::updateIfDue(const DemandSchedule& schedule, double nextUpdate) {
    if (!schedule.periodicUpdatesNeeded()) {
        return time;
    }
    if (time < nextUpdate) {
        return nextUpdate;
    }
    {
        ProfileScope scope(name, "update");
        double step = demandStep;
        update(step, time);
    }
    {
        ProfileScope scope(name, "solve");
        double step = demandStep;
        solve(step);
    }
    // Counted from the current time, not from the missed due time: an update due at 0.90 but run
    // at 1.00 is next due at about 1.033, not 0.933.
    return time + demandStep;
}

// Returns the engine time after the frame step, to detect a clock reset later on.
double Engine::renderIfDue(const DemandSchedule& schedule, double& nextFrame) {
    const double timeBeforeFrame = time;
    if (isState(RenderingSuspended) || !schedule.frameNeeded() || time < nextFrame) {
        return timeBeforeFrame;
    }
    {
        ProfileScope scope(name, "render");
        double noAlpha = 0.0;
        renderHook(time, noAlpha);
    }
    // A targetFps of zero or less gives an interval of 0, so a needed frame is due again on the
    // next pass.
    nextFrame = time + frameInterval();
    return time;
}

double Engine::frameInterval() const {
    return targetFps > 0 ? 1.0 / targetFps : 0.0;
}

// A reset clock (a script restart from the post-render hook) makes everything due at
// once and measures on from the reset instant.
void Engine::rebaseClock(DemandCursor& cursor, Clock::time_point now, double updateCandidate,
                         double timeBeforeFrame) {
    // Between the frame step and here only the post-render hook can change time, so a smaller
    // value means it was reset.
    if (time < timeBeforeFrame) {
        cursor.nextUpdate = time;
        cursor.nextFrame = time;
        cursor.reference = timeReference;
        return;
    }
    cursor.reference = now;
    cursor.nextUpdate = updateCandidate;
}

double Engine::earliestDeadline(const DemandSchedule& schedule, DemandCursor& cursor) {
    double deadline = schedule.nextDeadline();
    // NaN is caught here as well as infinity, before it can enter the comparisons below.
    if (!std::isfinite(deadline)) {
        deadline = noDeadline;
    }
    if (schedule.periodicUpdatesNeeded()) {
        deadline = std::min(cursor.nextUpdate, deadline);
    }
    if (!isState(RenderingSuspended) && schedule.frameNeeded()) {
        deadline = std::min(cursor.nextFrame, deadline);
    } else {
        // The next frame that is needed is rendered without delay.
        cursor.nextFrame = time;
    }
    return deadline;
}

std::optional<double> Engine::waitTimeout(double deadline, Clock::time_point reference) const {
    const bool quitting = isState(QuitRequested);
    if (!std::isfinite(deadline)) {
        return quitting ? std::optional<double>(quitPollSeconds) : std::nullopt;
    }
    // time still stands at the start of the pass, so the work done since is added first. With a
    // deadline of 2.033, time 2.000 and 10 ms of work, 0.023 s remain; an overdue deadline gives
    // 0.
    const double remaining = std::max(0.0, deadline - (time + secondsBetween(reference, clock())));
    return quitting ? std::min(remaining, quitPollSeconds) : remaining;
}

// ---- fixed-step loop ----

// Durations come from the engine's own monotonic clock, so a wall-clock jump cannot
// make them negative.
template <class Call>
void Engine::addDuration(int64_t& micros, Call call) {
    const auto start = clock();
    call();
    micros += duration_cast<microseconds>(clock() - start).count();
}

void Engine::accumulateElapsed(FixedStepAccumulators& acc, int64_t delta, bool renderingSuspended) {
    acc.update += delta;
    acc.solve += delta;
    acc.stats += delta;
    time += static_cast<double>(delta) / 1e6;
    // Held at zero during suspension, so the frame interval starts afresh on resuming.
    acc.frame = renderingSuspended ? 0 : acc.frame + delta;
}

template <class Step>
void Engine::runFixedSteps(int64_t& accumulator, int64_t& micros, const char* scopeName,
                           Step step) {
    // 100,000 accumulated microseconds run three steps and leave 1; 200,000 run the full four and
    // leave 66,668, which the caller later cuts to 33,332. While updates are suspended the steps
    // are still used up without calling the hook, so resuming causes no burst.
    for (int ran = 0; ran < maxStepsPerIteration && accumulator >= fixedStepMicros; ++ran) {
        accumulator -= fixedStepMicros;
        ProfileScope scope(name, scopeName);
        addDuration(micros, step);
    }
}

void Engine::run() {
    FixedStepAccumulators acc;
    auto last = clock();
    while (runFixedIteration(acc, last)) {
    }
    cleanupHook();
}

bool Engine::runFixedIteration(FixedStepAccumulators& acc, Clock::time_point& last) {
    const auto now = clock();
    // Read once before the tick for the frame accounting; render checks the state again, so a
    // suspension set by a hook in this pass still prevents drawing.
    const bool renderingSuspended = isState(RenderingSuspended);
    accumulateElapsed(acc, wholeMicrosBetween(last, now), renderingSuspended);
    tick();
    runFixedSteps(acc.update, updateMicros, "update", [this] {
        double step = fixedStep;
        update(step, time);
    });
    runFixedSteps(acc.solve, solveMicros, "solve", [this] {
        double step = fixedStep;
        solve(step);
    });
    // Needs the remainder left after the solve steps and must come before the frame that uses
    // alpha.
    updateAlpha(acc.solve);
    if (!renderingSuspended && fixedFrameDue(acc.frame)) {
        renderFixedFrame(acc);
    }
    closeStatsWindow(acc);
    pauseBriefly();
    if (quitConfirmed()) {
        return false;
    }
    acc.update = std::min(acc.update, maxCarriedMicros); // backlog beyond one step is dropped
    last = now;
    return true;
}

void Engine::updateAlpha(int64_t& solveAccumulator) {
    solveAccumulator = std::min(solveAccumulator, maxCarriedMicros);
    // A remainder of 16,666 gives about 0.5, half way to the next solve step.
    alpha = std::clamp(static_cast<double>(solveAccumulator) / alphaStepMicros, 0.0, 1.0);
}

bool Engine::fixedFrameDue(int64_t frameAccumulator) const {
    // Integer division makes 60 fps an interval of 16,666 microseconds. An interval of 0 means a
    // frame whenever any time has passed.
    const int64_t interval = targetFps > 0 ? 1'000'000 / targetFps : 0;
    return interval > 0 ? frameAccumulator >= interval : frameAccumulator > 0;
}

void Engine::renderFixedFrame(FixedStepAccumulators& acc) {
    {
        ProfileScope scope(name, "render");
        addDuration(renderMicros, [this] { render(time, alpha); });
    }
    // The excess is dropped, not carried over: a frame drawn at 20,000 with an interval of 16,666
    // loses 3,334, so late frames are not made up.
    acc.frame = 0;
}

void Engine::closeStatsWindow(FixedStepAccumulators& acc) {
    // The three public totals grow for at least one full second of accumulated time and then
    // restart together.
    if (acc.stats > statsWindowMicros) {
        updateMicros = 0;
        solveMicros = 0;
        renderMicros = 0;
        acc.stats = 0;
    }
}

} // namespace Vorel
