#include "app/Logger.h"
#include "app/ProfileScope.h"
#include "app/SpinWait.h"
#include "app/SteadyClock.h"
#include "app/ThreadScopes.h"
#include "scripting/LanguageLevel.h"
#include "scripting/PromiseCreationStack.h"
#include "scripting/ScriptThreadDiagnostics.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Convert.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

namespace Vorel {

// Shared by startScriptThread and the thread it starts; one per start.
struct Scripting::BootstrapState {
    std::mutex mutex;
    int status = 0; // 0 pending, 1 started, 2 failed
};

// What one loop pass takes from the timer signal and the preRender table.
struct Scripting::PassSignals {
    bool timerPass = false;
    double timerDueMs = 0.0;
    std::map<uint32_t, PreRenderTick> preRenderTicks;
};

namespace {

constexpr auto startStopPollInterval = std::chrono::microseconds(200);
// How long the loop looks for a reply from the main thread before it sleeps.
constexpr auto replySpin = std::chrono::microseconds(50);
constexpr double longestTimerWaitMs = 24.0 * 3600.0 * 1000.0;
// How long the stop's clean-up lets rejection handlers run before aborting them.
constexpr auto cleanupScriptGrace = std::chrono::seconds(2);
constexpr int64_t noScriptInterrupt = std::numeric_limits<int64_t>::max();
constexpr const char* stopCleanupTag = "module.scriptCleanup";

// Lets tools that list a process's threads (top, /proc) tell this one apart.
void nameThisThread(const std::string& threadName) {
    constexpr size_t longestName = 15;
    pthread_setname_np(pthread_self(), threadName.substr(0, longestName).c_str());
}

void setThreadScopes(Scripting* runtime) {
    threadScopes() = ThreadScopes{runtime, runtime};
}

void clearThreadScopes() {
    threadScopes() = ThreadScopes{};
}

// The text of a value; nothing when the conversion throws (that exception is dropped).
std::optional<std::string> textOf(const qjs::Value& value) {
    try {
        return value.toString();
    } catch (const qjs::exception&) {
        qjs::discardPendingException(value.context());
        return std::nullopt;
    }
}

std::optional<std::string> propertyText(const qjs::Value& object, const char* name) {
    try {
        const qjs::Value property = object.property(name);
        return property.isUndefined() ? std::nullopt : textOf(property);
    } catch (const qjs::exception&) {
        qjs::discardPendingException(object.context());
        return std::nullopt;
    }
}

std::string describeException(const qjs::Value& exception) {
    if (auto text = textOf(exception)) {
        return *text;
    }
    if (auto message = propertyText(exception, "message")) {
        return *message;
    }
    return "JavaScript exception (message unavailable)";
}

qjs::Value pointObject(qjs::Context& context, const Point& point) {
    qjs::Value object = context.newObject();
    object.setProperty("x", {context.get(), qjs::Convert<float>::toJs(context.get(), point.x)});
    object.setProperty("y", {context.get(), qjs::Convert<float>::toJs(context.get(), point.y)});
    return object;
}

// Queued work is taken out under its lock and destroyed after it, so that
// destructors of captured objects never run under a queue lock.
template <typename Container>
void discardUnder(std::mutex& mutex, Container& container) {
    Container discarded;
    std::lock_guard lock(mutex);
    discarded.swap(container);
}

// Runs its action when the scope ends, also when it ends by an exception.
template <typename Action>
class AtScopeExit {
public:
    explicit AtScopeExit(Action action)
        : action(std::move(action)) {}
    ~AtScopeExit() { action(); }
    AtScopeExit(const AtScopeExit&) = delete;
    AtScopeExit& operator=(const AtScopeExit&) = delete;

private:
    Action action;
};

} // namespace

// ---- starting ----

bool Scripting::startScriptThread(std::function<bool(Scripting&)> bootstrap,
                                  std::function<void()> pump) {
    {
        std::lock_guard lock(stateMutex);
        if (scriptThreadRunning) {
            return true;
        }
        loopExitRequested = false;
        scriptThreadRunning = true;
        stopRequested = false;
        scriptThreadExited = false;
    }
    interruptScriptsAfterNs = noScriptInterrupt;
    clearBootstrapLimit();
    if (isMainThread()) {
        processThreadTasksOpen = true;
    }
    {
        std::lock_guard lock(threadIdsMutex);
        nativeThreadId = std::this_thread::get_id();
    }
    auto state = std::make_shared<BootstrapState>();
    if (!launchScriptThread(std::move(bootstrap), state)) {
        return false;
    }
    const bool started = waitForBootstrap(*state, pump) == 1;
    if (!started) {
        scriptThread.join();
        std::lock_guard lock(stateMutex);
        scriptThreadRunning = false;
        loopExitRequested = false;
        setScriptThreadId({});
    }
    return started;
}

// A thread that cannot be created (the process is out of threads) leaves the
// runtime idle, as a failed bootstrap does.
bool Scripting::launchScriptThread(std::function<bool(Scripting&)> bootstrap,
                                   std::shared_ptr<BootstrapState> state) {
    try {
        scriptThread = threadLauncher([this, bootstrap = std::move(bootstrap), state] {
            runScriptThreadBody(bootstrap, *state);
        });
        return true;
    } catch (const std::system_error& error) {
        Logger::error(std::string("Could not start the script thread: ") + error.what());
    }
    std::lock_guard lock(stateMutex);
    scriptThreadRunning = false;
    loopExitRequested = false;
    scriptThreadExited = true;
    return false;
}

// Keeps main-thread work flowing while the bootstrap runs, since the
// bootstrap may wait for it.
int Scripting::waitForBootstrap(BootstrapState& state, const std::function<void()>& pump) {
    for (;;) {
        {
            std::lock_guard lock(state.mutex);
            if (state.status != 0) {
                return state.status;
            }
        }
        if (isMainThread()) {
            processProcessThreadTasks(0, nullptr);
        }
        const uint64_t ran =
            processMainThreadTasks(0, nullptr) + processMainThreadPostSyncTasks(0, nullptr);
        if (pump) {
            pump();
        }
        if (ran == 0) {
            std::this_thread::sleep_for(startStopPollInterval);
        }
    }
}

// ---- the script thread ----

void Scripting::runScriptThreadBody(const std::function<bool(Scripting&)>& bootstrap,
                                    BootstrapState& state) {
    nameThisThread(name + ":script");
    setScriptThreadId(std::this_thread::get_id());
    setThreadScopes(this);
    const bool started = runBootstrap(bootstrap);
    {
        std::lock_guard lock(state.mutex);
        state.status = started ? 1 : 2;
    }
    if (!started) {
        std::lock_guard lock(stateMutex);
        scriptThreadRunning = false;
        scriptThreadExited = true;
        clearThreadScopes();
        return;
    }
    runLoopReportingFailure();
    clearThreadScopes();
    reportUnexpectedEnd();
    scriptThreadExited = true;
    wakeMainThread();
}

bool Scripting::runBootstrap(const std::function<bool(Scripting&)>& bootstrap) {
    try {
        initializeRuntime();
        return bootstrap(*this);
    } catch (const qjs::exception&) {
        if (rawContext) {
            printJSException(rawContext);
        } else {
            Logger::error("Script bootstrap failed before runtime initialization");
        }
    } catch (const std::exception& error) {
        Logger::error(std::string("Script bootstrap failed: ") + error.what());
    } catch (...) {
        Logger::error("Script bootstrap failed with unknown exception");
    }
    return false;
}

void Scripting::runLoopReportingFailure() {
    try {
        runScriptThreadLoop();
    } catch (const std::exception& error) {
        Logger::error(std::string("Script thread loop failed: ") + error.what());
    } catch (...) {
        Logger::error("Script thread loop failed with unknown exception");
    }
}

// A thread that ends without a stop request leaves the process without its
// scripts; the owner decides how to end.
void Scripting::reportUnexpectedEnd() {
    std::function<void()> handler;
    {
        std::lock_guard lock(stateMutex);
        if (stopRequested) {
            return;
        }
        handler = unexpectedExitHandler;
    }
    Logger::error("Script thread ended unexpectedly");
    if (handler) {
        handler();
    }
}

void Scripting::initializeRuntime() {
    destroyEngine();
    completionLifetime = std::make_shared<CompletionLifetime>();
    completionLifetime->runtime = this;
    jsRuntime = std::make_unique<qjs::Runtime>();
    jsContext = std::make_unique<qjs::Context>(*jsRuntime);
    rawRuntime = jsRuntime->get();
    rawContext = jsContext->get();
    creationStacks = std::make_unique<PromiseCreationStack>(rawContext);
    nativeModuleHost = nativeModulesFactory ? nativeModulesFactory(*this) : nullptr;
    // Lets a stop end scripts that never return.
    JS_SetInterruptHandler(rawRuntime, interruptScriptsWhenDue, this);
    installLanguageLevel(*jsContext);
    registerSetInterval();
}

int Scripting::interruptScriptsWhenDue(JSRuntime*, void* opaque) {
    const auto* runtime = static_cast<const Scripting*>(opaque);
    const int64_t after =
        std::min(runtime->interruptScriptsAfterNs.load(), runtime->bootstrapDeadlineNs.load());
    return after != noScriptInterrupt && steadyNowNs() >= after ? 1 : 0;
}

bool Scripting::scriptStopRequested() const {
    std::lock_guard lock(stateMutex);
    return stopRequested;
}

void Scripting::limitBootstrapTo(std::chrono::milliseconds timeLimit) {
    bootstrapDeadlineNs =
        steadyNowNs() + std::chrono::duration_cast<std::chrono::nanoseconds>(timeLimit).count();
}

void Scripting::clearBootstrapLimit() {
    bootstrapDeadlineNs = noScriptInterrupt;
}

bool Scripting::bootstrapOutOfTime() const {
    return steadyNowNs() >= bootstrapDeadlineNs.load();
}

// ---- the loop ----

void Scripting::runScriptThreadLoop() {
    const std::string category = name + ":script";
    uint64_t mainSideTasksSeen = mainSideTasksQueued.load();
    while (!loopExitWanted()) {
        const uint64_t postedBefore = scriptWorkPosted.load();
        const uint64_t handled = drainScriptWork(category);
        PassSignals signals = takePassSignals();
        if (runSignalledWork(category, signals) || handled > 0) {
            continue;
        }
        // Work asked of the main thread since the loop last came here: its
        // reply usually comes within microseconds, sooner than a sleep and a
        // wake-up would take. Otherwise (a timer pass, say) nothing is awaited.
        const uint64_t mainSideTasks = mainSideTasksQueued.load();
        const bool replyExpected = std::exchange(mainSideTasksSeen, mainSideTasks) != mainSideTasks;
        if (replyExpected &&
            SpinWait::until([&] { return scriptWorkPosted.load() != postedBefore; }, replySpin)) {
            continue;
        }
        waitForScriptWork();
    }
}

bool Scripting::loopExitWanted() const {
    std::lock_guard lock(stateMutex);
    return loopExitRequested;
}

uint64_t Scripting::drainScriptWork(const std::string& category) {
    uint64_t handled = 0;
    {
        ProfileScope scope(category, "tasks");
        handled += processScriptThreadTasks(0);
    }
    {
        ProfileScope scope(category, "promiseCompletions");
        handled += processPromiseCompletions(0);
    }
    ProfileScope scope(category, "quickjsJobs");
    processPendingJobsOnly();
    return handled;
}

Scripting::PassSignals Scripting::takePassSignals() {
    PassSignals signals;
    std::lock_guard lock(stateMutex);
    signals.timerDueMs = timerDueMs;
    if (workPending) {
        workPending = false;
        signals.timerPass = timersDue;
    }
    if (preRenderPending) {
        signals.preRenderTicks = std::exchange(preRenderTicks, {});
        preRenderPending = false;
    }
    return signals;
}

bool Scripting::runSignalledWork(const std::string& category, const PassSignals& signals) {
    if (signals.timerPass) {
        ProfileScope scope(category, "timers");
        processTimers(signals.timerDueMs);
    }
    if (!signals.preRenderTicks.empty()) {
        ProfileScope scope(category, "preRenderCallbacks");
        for (const auto& [windowId, tick] : signals.preRenderTicks) {
            trigger("preRender", preRenderPayload(tick));
        }
    }
    return signals.timerPass || !signals.preRenderTicks.empty();
}

qjs::Value Scripting::preRenderPayload(const PreRenderTick& tick) {
    JSContext* ctx = rawContext;
    qjs::Value payload = jsContext->newObject();
    payload.setProperty("windowId", {ctx, JS_NewUint32(ctx, tick.windowId)});
    payload.setProperty("time", {ctx, qjs::Convert<double>::toJs(ctx, tick.time)});
    payload.setProperty("integration", {ctx, qjs::Convert<double>::toJs(ctx, tick.integration)});
    payload.setProperty("cameraPosition", pointObject(*jsContext, tick.cameraPosition));
    payload.setProperty("cameraFrame", pointObject(*jsContext, tick.cameraFrame));
    payload.setProperty("viewport", pointObject(*jsContext, tick.viewport));
    return payload;
}

// Sleeps until a producer signals work or, when the script clock runs on its
// own, until the earliest timer is due: the script thread times its timers
// itself, so a timer costs the main loop no wake-up.
void Scripting::waitForScriptWork() {
    std::unique_lock lock(stateMutex);
    while (!scriptWorkReady() && !claimTimerPassWhenDue()) {
        scriptThreadWaiting = true;
        if (const auto due = timerDueSteadyTime()) {
            scriptWakeCondition.wait_until(lock, *due);
        } else {
            scriptWakeCondition.wait(lock);
        }
        scriptThreadWaiting = false;
    }
}

// Called with stateMutex held. Only a clock that runs between ticks can make
// a timer due here; otherwise the main loop's ticks claim it.
bool Scripting::claimTimerPassWhenDue() {
    if (!mainThreadWakeInstalled.load()) {
        return false;
    }
    const double nowMs = scriptTimeNowMs();
    if (!claimDueTime(nowMs)) {
        return false;
    }
    signalTimerPass(nowMs);
    return true;
}

std::optional<std::chrono::steady_clock::time_point> Scripting::timerDueSteadyTime() const {
    const double fireMs = nextTimerFireMs.load();
    if (!mainThreadWakeInstalled.load() || !std::isfinite(fireMs)) {
        return std::nullopt;
    }
    // Rounded up, so that the wait does not end just before the timer is due;
    // a timer further off than the longest wait is looked at again after it.
    const double waitMs = std::clamp(fireMs - scriptTimeNowMs(), 0.0, longestTimerWaitMs);
    const auto untilDue = std::chrono::ceil<std::chrono::nanoseconds>(
        std::chrono::duration<double, std::milli>(waitMs));
    return std::chrono::steady_clock::now() + untilDue;
}

// Called with stateMutex held.
bool Scripting::scriptWorkReady() const {
    return loopExitRequested || workPending || preRenderPending || scriptQueuesHaveWork();
}

bool Scripting::scriptQueuesHaveWork() const {
    {
        std::lock_guard lock(scriptTasksMutex);
        if (!scriptTasks.empty()) {
            return true;
        }
    }
    std::lock_guard lock(promiseCompletionMutex);
    return !promiseCompletionQueue.empty();
}

bool Scripting::processPendingJobsOnly() {
    if (!rawRuntime) {
        return true;
    }
    JSContext* jobContext = nullptr;
    int outcome = 0;
    do {
        outcome = JS_ExecutePendingJob(rawRuntime, &jobContext);
    } while (outcome > 0);
    if (outcome < 0) {
        printJSException(jobContext ? jobContext : rawContext);
    }
    return true;
}

bool Scripting::executePendingJobs() {
    if (isScriptThreadRunning() && !isScriptThread()) {
        return true;
    }
    setScriptThreadId(std::this_thread::get_id());
    processScriptThreadTasks(0);
    processPromiseCompletions(0);
    processPendingJobsOnly();
    return true;
}

bool Scripting::isScriptThreadRunning() const {
    std::lock_guard lock(stateMutex);
    return scriptThreadRunning;
}

// ---- stopping ----

void Scripting::requestScriptStop() {
    if (isMainThread()) {
        closeProcessThreadTasks();
    }
    {
        std::lock_guard lock(stateMutex);
        if (!scriptThreadRunning || stopRequested) {
            return;
        }
        stopRequested = true;
    }
    // A script that never returns would hold the clean-up task back for ever.
    interruptScriptsAfterNs = steadyNowNs();
    enqueueScriptThreadTask([](Scripting& runtime) { runtime.runStopCleanup(); }, stopCleanupTag,
                            true);
}

void Scripting::runStopCleanup() {
    interruptScriptsAfterNs =
        steadyNowNs() +
        std::chrono::duration_cast<std::chrono::nanoseconds>(cleanupScriptGrace).count();
    // Even a failing clean-up step must end the loop, or the stop never finishes.
    AtScopeExit endLoop([this] {
        std::lock_guard lock(stateMutex);
        loopExitRequested = true;
    });
    if (nativeModuleHost) {
        nativeModuleHost->shutdownScript();
    }
    processPromiseCompletions(0);
    rejectPendingPromisesOnClose();
    processPendingJobsOnly();
}

void Scripting::rejectPendingPromisesOnClose() {
    std::vector<uint64_t> ids;
    {
        std::lock_guard lock(pendingPromisesMutex);
        ids.reserve(pendingPromises.size());
        for (const auto& [id, capability] : pendingPromises) {
            ids.push_back(id);
        }
    }
    for (const uint64_t id : ids) {
        settlePendingPromise(id, AsyncResult::failure("Runtime is closing"), {});
    }
}

void Scripting::stopScriptThread() {
    requestScriptStop();
    while (!finishScriptStop()) {
        std::this_thread::sleep_for(startStopPollInterval);
    }
}

bool Scripting::finishScriptStop() {
    if (!scriptThreadExited) {
        return false;
    }
    if (scriptThread.joinable()) {
        scriptThread.join();
    }
    {
        std::lock_guard lock(stateMutex);
        scriptThreadRunning = false;
        loopExitRequested = false;
        setScriptThreadId({});
        timersDue = false;
        workPending = false;
        preRenderPending = false;
        preRenderTicks.clear();
    }
    interruptScriptsAfterNs = noScriptInterrupt;
    return true;
}

// ---- clearing the state ----

void Scripting::clearState() {
    if (completionLifetime) {
        std::lock_guard lock(completionLifetime->mutex);
        completionLifetime->runtime = nullptr;
    }
    {
        std::lock_guard lock(processThreadTasksMutex);
        processThreadTasksOpen = false;
    }
    discardUnder(processThreadTasksMutex, processThreadTasks);
    auto hooks = std::exchange(clearStateHooks, {});
    for (const auto& hook : hooks) {
        hook();
    }
    timers.clear();
    timerSchedule.clear();
    listeners.clear();
    {
        std::lock_guard lock(listenerNamesMutex);
        listenerNames.clear();
    }
    nextTimerId = 1;
    scriptTimeMs = 0.0;
    nextTimerFireMs = std::numeric_limits<double>::infinity();
    {
        std::lock_guard lock(pendingPromisesMutex);
        pendingPromises.clear();
        nextPromiseId = 1;
    }
    discardQueuedWork();
    if (nativeModuleHost) {
        nativeModuleHost->shutdownEngine();
        nativeModuleHost->destroy();
        nativeModuleHost->releaseRuntimeScope();
    }
    destroyEngine();
    hooks.clear();
}

// Queued work is dropped unrun: it belongs to the state being cleared.
void Scripting::discardQueuedWork() {
    discardUnder(promiseCompletionMutex, promiseCompletionQueue);
    discardUnder(mainThreadTasksMutex, mainThreadTasks);
    discardUnder(mainThreadTasksMutex, postSyncTasks);
    discardUnder(scriptTasksMutex, scriptTasks);
    std::lock_guard lock(stateMutex);
    preRenderTicks.clear();
    preRenderPending = false;
    timersDue = false;
    workPending = false;
}

// The context goes before its runtime; the plugin libraries go last, since
// engine objects may still run their code while they are freed.
void Scripting::destroyEngine() {
    creationStacks.reset();
    jsContext.reset();
    jsRuntime.reset();
    rawContext = nullptr;
    rawRuntime = nullptr;
    if (nativeModuleHost) {
        nativeModuleHost->closeLibraries();
        nativeModuleHost.reset();
    }
}

// ---- utilities ----

bool Scripting::verifyScriptThread(const char* label) const {
    try {
        const std::thread::id expected = currentScriptThreadId();
        const std::thread::id current = std::this_thread::get_id();
        if (expected == std::thread::id() || expected == current) {
            return true;
        }
        Logger::error(std::string("QuickJS thread violation in ") + (label ? label : "") +
                      ": current=" + threadIdText(current) + " expected=" + threadIdText(expected));
    } catch (...) {
        // The check only reports; it never stops the caller.
    }
    return false;
}

void Scripting::printJSException(JSContext* ctx) {
    if (!ctx) {
        Logger::error("JavaScript exception (context unavailable)");
        return;
    }
    const qjs::Value exception(ctx, JS_GetException(ctx));
    if (exception.isNull() || exception.isUndefined()) {
        Logger::error("JavaScript exception (details unavailable)");
        return;
    }
    Logger::error(describeException(exception));
    if (!exception.isError()) {
        return;
    }
    if (auto stack = propertyText(exception, "stack"); stack && !stack->empty()) {
        Logger::error("JavaScript stack:\n" + *stack);
    }
}

} // namespace Vorel
