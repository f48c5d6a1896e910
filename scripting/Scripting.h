#pragma once

#include "app/Point.h"
#include "scripting/AsyncResult.h"
#include "scripting/NativeModules.h"
#include "scripting/TimerSchedule.h"
#include "scripting/qjs/Context.h"
#include "scripting/qjs/Runtime.h"
#include "scripting/qjs/Value.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Vorel {

class PromiseCreationStack;

// The script runtime: the JavaScript engine on its own script thread, and the
// queues, promises, timers and events through which the rest of the process
// and the scripts reach each other.
class Scripting {
public:
    using AsyncResult = Vorel::AsyncResult;

    struct ScriptTask {
        std::function<void(Scripting&)> task;
        std::string tag;
    };

    // A presentation task: exactly one of run and cancel is called.
    struct ProcessTask {
        std::function<void()> run;
        std::function<void()> cancel;
    };

    // The promise itself stands for its resolve and reject functions: the
    // runtime settles it directly, as they would.
    struct PromiseCapability {
        qjs::Value promise;
        // Shared by the promises created at the same place.
        std::shared_ptr<const std::string> creationStack;
    };

    using Work = std::function<AsyncResult()>;
    // Main-thread work that answers later: it gets its promise's settle
    // function, which may be called once, from any thread, also after the
    // work returned.
    using DeferredWork = std::function<void(std::function<void(AsyncResult)> settle)>;
    using Converter = std::function<qjs::Value(Scripting&, const AsyncResult&)>;
    using Completion = std::function<void(Scripting&, uint64_t promiseId, const AsyncResult&)>;

    // Shared by the queued work of one request and the completion it produces.
    struct AsyncHandlers {
        Converter converter;
        Completion completion;
    };

    struct PromiseCompletion {
        uint64_t id = 0;
        AsyncResult result;
        std::shared_ptr<AsyncHandlers> handlers;
    };

    // Lets work that outlives a runtime state find out that it is gone.
    struct CompletionLifetime {
        std::mutex mutex;
        Scripting* runtime = nullptr;
    };

    struct Timer {
        int32_t id = 0;
        qjs::Value callback;
        double interval = -1.0; // -1 for a one-shot timer
        double fireTime = 0.0;
        std::vector<qjs::Value> arguments;
    };

    struct PreRenderTick {
        uint32_t windowId = 0;
        double time = 0.0;
        double integration = 0.0;
        Point cameraPosition;
        Point cameraFrame;
        Point viewport;
    };

    // The failures of native work refused or dropped while the runtime
    // closes, and of work that threw something other than a std::exception.
    static constexpr const char* nativeRejectedText = "Native request rejected: runtime is closing";
    static constexpr const char* nativeCancelledText =
        "Native request cancelled: runtime is closing";
    static constexpr const char* nativeExceptionText = "Native exception";

    Scripting();
    ~Scripting();
    Scripting(const Scripting&) = delete;
    Scripting& operator=(const Scripting&) = delete;

    std::string name = "scripting";

    // ---- thread roles ----
    bool isMainThread() const;
    bool isNativeThread() const;
    bool isScriptThread() const;
    std::thread::id currentScriptThreadId() const;
    void setScriptThreadId(std::thread::id id);

    // ---- queues ----
    void enqueueScriptThreadTask(std::function<void(Scripting&)> task, std::string tag,
                                 bool forceQueue = false);
    void enqueueMainThreadTask(std::function<void()> task);
    void enqueueMainThreadPostSyncTask(std::function<void()> task);
    bool enqueueProcessThreadTask(std::function<void()> run, std::function<void()> cancel);

    uint64_t processScriptThreadTasks(uint64_t maxTasks);
    uint64_t processMainThreadTasks(uint64_t maxTasks, int64_t* budgetNs);
    uint64_t processMainThreadPostSyncTasks(uint64_t maxTasks, int64_t* budgetNs);
    uint64_t processProcessThreadTasks(uint64_t maxTasks, int64_t* budgetNs);

    void closeProcessThreadTasks();
    void openProcessThreadTasks();
    bool processThreadTasksAreOpen() const { return processThreadTasksOpen; }

    void wakeMainThread() const;
    void setMainThreadWakeCallback(std::function<void()> wake);
    void wakeScriptThread();

    // ---- script thread life cycle ----
    bool startScriptThread(std::function<bool(Scripting&)> bootstrap, std::function<void()> pump);
    void requestScriptStop();
    void stopScriptThread();
    bool finishScriptStop();
    bool isScriptThreadRunning() const;
    void clearState();
    void initializeRuntime();
    void runScriptThreadLoop();
    bool executePendingJobs();
    bool processPendingJobsOnly();
    bool verifyScriptThread(const char* label) const;
    static void printJSException(JSContext* ctx);

    // ---- bootstrap ----
    static constexpr std::chrono::milliseconds defaultBootstrapTimeLimit{10000};
    // Imports the entry module at `path` and calls its default export with
    // `args`; true once that call's result has been fulfilled within the limit.
    bool executeModule(const std::string& path, const std::vector<std::string>& args,
                       std::chrono::milliseconds timeLimit = defaultBootstrapTimeLimit);
    // Module code as bytecode for the compiled-module loader; throws
    // qjs::exception when the source does not compile.
    std::vector<uint8_t> compileToPcode(const std::string& source, const std::string& name);

    // Called on the script thread when it ends without a stop request.
    void setUnexpectedExitHandler(std::function<void()> handler);

    // Creates the script thread running the given body; throws
    // std::system_error when the thread cannot be created. Replaceable for
    // tests, so that a failing creation can be tried.
    using ThreadLauncher = std::function<std::thread(std::function<void()> body)>;
    void setThreadLauncher(ThreadLauncher launcher);

    qjs::Context& context() { return *jsContext; }
    JSContext* contextHandle() const { return rawContext; }
    // Makes the native module host of each new state; installed by the owner
    // before the script thread starts.
    void setNativeModulesFactory(NativeModulesFactory factory);
    // The host, made through the factory on first use; throws
    // std::logic_error when no factory is installed.
    NativeModules& nativeModules();
    // The host without creating it: null before its first use.
    NativeModules* nativeModules() const;
    // Runs when the state is cleared; registered on the script thread.
    void addClearStateHook(std::function<void()> hook);

    // ---- promise bridge ----
    qjs::Value createPendingPromise(uint64_t* id);
    bool resolvePendingPromise(uint64_t id, const qjs::Value& value);
    bool rejectPendingPromise(uint64_t id, const qjs::Value& reason);
    bool settlePendingPromise(uint64_t id, const AsyncResult& result, Converter converter);
    void enqueuePromiseCompletion(uint64_t id, AsyncResult result,
                                  std::shared_ptr<AsyncHandlers> handlers);
    uint64_t processPromiseCompletions(uint64_t maxCount);
    std::function<void(AsyncResult)> promiseCompletion(uint64_t id,
                                                       std::shared_ptr<AsyncHandlers> handlers);
    qjs::Value asyncValueToJs(const AsyncResult& result);
    qjs::Value asyncErrorToJs(const AsyncResult& result);
    std::string capturePromiseCreationStack();

    // ---- async task family ----
    qjs::Value enqueueAsyncTask(Work work, Converter converter = {});
    qjs::Value enqueueAsyncTaskPostSync(Work work, Converter converter = {});
    // Queued, refused and dropped as enqueueAsyncTask's work is.
    qjs::Value enqueueDeferredAsyncTask(DeferredWork work);
    qjs::Value enqueueAsyncProcessTask(Work work, Converter converter);
    qjs::Value enqueueAsyncResourceTask(Work first, Work second, Work third, Converter converter);
    void enqueueAsyncFor(uint64_t id, Work work, Converter converter, Completion completion);
    void enqueueAsyncForPostSync(uint64_t id, Work work, Converter converter,
                                 Completion completion);
    void enqueueAsyncForProcess(uint64_t id, Work work, Converter converter, Completion completion);

    // ---- events and timers ----
    void eventsModule();
    void registerSetInterval();
    void trigger(const std::string& eventName, qjs::Value value);
    void trigger(const std::string& eventName);
    bool hasEventListeners(const std::string& eventName) const;
    void processTimers(double nowMs);
    void refreshNextTimerFireMs();
    void updateScriptTimeMs(double ms);
    double scriptTimeNowMs() const;
    double nextTimerFireTimeMs() const { return nextTimerFireMs; }
    // Timer schedule entries looked at since the runtime was made.
    uint64_t timerWorkDone() const { return timerSchedule.workDone(); }
    void requestPreRenderTick(unsigned windowId, double time, double integration,
                              Point cameraPosition, Point cameraFrame, Point viewport);

private:
    // Private helpers of each area are declared here, grouped by area.

    // Script thread life cycle.
    struct BootstrapState;
    struct PassSignals;
    bool launchScriptThread(std::function<bool(Scripting&)> bootstrap,
                            std::shared_ptr<BootstrapState> state);
    int waitForBootstrap(BootstrapState& state, const std::function<void()>& pump);
    void runScriptThreadBody(const std::function<bool(Scripting&)>& bootstrap,
                             BootstrapState& state);
    bool runBootstrap(const std::function<bool(Scripting&)>& bootstrap);
    void runLoopReportingFailure();
    void reportUnexpectedEnd();
    bool loopExitWanted() const;
    uint64_t drainScriptWork(const std::string& category);
    PassSignals takePassSignals();
    bool runSignalledWork(const std::string& category, const PassSignals& signals);
    qjs::Value preRenderPayload(const PreRenderTick& tick);
    void waitForScriptWork();
    bool claimTimerPassWhenDue();
    std::optional<std::chrono::steady_clock::time_point> timerDueSteadyTime() const;
    bool scriptWorkReady() const;
    bool scriptQueuesHaveWork() const;
    void runStopCleanup();
    void rejectPendingPromisesOnClose();
    void discardQueuedWork();
    void destroyEngine();
    static int interruptScriptsWhenDue(JSRuntime* runtime, void* opaque);
    bool scriptStopRequested() const;

    // Bootstrap.
    bool evaluateBootstrap(const std::string& path, const std::vector<std::string>& args);
    bool awaitBootstrapResult();
    void limitBootstrapTo(std::chrono::milliseconds timeLimit);
    void clearBootstrapLimit();
    bool bootstrapOutOfTime() const;

    // Queues: the three main-side drains share one algorithm; MainSideDrain
    // holds what sets them apart.
    struct MainSideDrain;
    template <typename Task>
    uint64_t drainMainSideQueue(std::deque<Task>& queue, std::mutex& mutex,
                                const MainSideDrain& drain, uint64_t maxTasks, int64_t* budgetNs);
    template <typename Task>
    std::optional<Task> takeMainSideTask(std::deque<Task>& queue, std::mutex& mutex,
                                         const MainSideDrain& drain);
    void runMainSideTask(const std::function<void()>& run, const MainSideDrain& drain,
                         int64_t* budgetNs);
    void enqueueMainSideTask(std::deque<std::function<void()>>& queue, const char* gaugeSuffix,
                             std::function<void()> task);
    // Called with stateMutex held by every producer for the script thread,
    // right after it changed what the idle wait tests: counts the post for the
    // loop's brief look for replies, and returns whether the thread sleeps and
    // must be woken (once the lock is released).
    bool takeScriptWake();
    std::optional<ScriptTask> takeScriptTask();
    void runScriptTask(ScriptTask& task);
    void setQueueGauge(const char* suffix, uint64_t value) const;

    // Promise bridge.
    std::optional<PromiseCapability> takePendingPromise(uint64_t id);
    bool settleCapability(uint64_t id, const qjs::Value& argument, bool rejecting);
    bool resolveWithGenericConversion(uint64_t id, const AsyncResult& result);
    std::optional<PromiseCompletion> takePromiseCompletion();
    void handlePromiseCompletion(PromiseCompletion& record);
    void runCompletionCallback(const PromiseCompletion& record);

    // Async task family: the main-thread and post-sync members share one path.
    struct NativeAsyncQueue;
    void enqueueNativeAsync(const NativeAsyncQueue& queue, uint64_t id, Work work,
                            Converter converter, Completion completion);
    void runNativeAsyncTask(const NativeAsyncQueue& queue, uint64_t id, const Work& work,
                            std::shared_ptr<AsyncHandlers> handlers);

    // Thread roles.
    const std::thread::id mainThreadId;
    std::thread::id nativeThreadId;
    std::atomic<std::thread::id> scriptThreadId;
    mutable std::mutex threadIdsMutex;

    // Queues. The main-thread and post-sync queues share one mutex.
    std::deque<ScriptTask> scriptTasks;
    mutable std::mutex scriptTasksMutex;
    std::deque<std::function<void()>> mainThreadTasks;
    std::deque<std::function<void()>> postSyncTasks;
    mutable std::mutex mainThreadTasksMutex;
    std::deque<ProcessTask> processThreadTasks;
    mutable std::mutex processThreadTasksMutex;
    std::atomic<bool> processThreadTasksOpen{true};
    mutable std::mutex stateMutex;
    std::condition_variable scriptWakeCondition;
    std::function<void()> mainThreadWake;
    std::atomic<bool> mainThreadWakeInstalled{false};
    // Counted for the script loop, which waits briefly for replies to the
    // main-side work it asked for before it sleeps.
    std::atomic<uint64_t> mainSideTasksQueued{0};
    std::atomic<uint64_t> scriptWorkPosted{0};

    // Life cycle, guarded by stateMutex.
    std::thread scriptThread;
    bool scriptThreadRunning = false;
    bool stopRequested = false;
    bool loopExitRequested = false;
    std::atomic<bool> scriptThreadExited{true};
    bool timersDue = false;
    bool workPending = false;
    double timerDueMs = 0.0;
    bool preRenderPending = false;
    std::map<uint32_t, PreRenderTick> preRenderTicks;
    // Set while the script thread blocks in its idle wait; the first producer
    // to find it set clears it and notifies, the rest need not.
    bool scriptThreadWaiting = false;
    std::function<void()> unexpectedExitHandler;
    ThreadLauncher threadLauncher;
    // Steady-clock nanoseconds from which running script code is aborted;
    // far in the future while no stop is requested.
    std::atomic<int64_t> interruptScriptsAfterNs;
    // Steady-clock nanoseconds at which the running bootstrap is out of time;
    // its script code is aborted then too. Far in the future outside a bootstrap.
    std::atomic<int64_t> bootstrapDeadlineNs;

    // Engine objects: the script thread's while it runs.
    std::unique_ptr<qjs::Runtime> jsRuntime;
    std::unique_ptr<qjs::Context> jsContext;
    JSRuntime* rawRuntime = nullptr;
    JSContext* rawContext = nullptr;
    NativeModulesFactory nativeModulesFactory;
    std::unique_ptr<NativeModules> nativeModuleHost;
    std::shared_ptr<CompletionLifetime> completionLifetime;
    std::vector<std::function<void()>> clearStateHooks;

    // Promise bridge.
    std::unordered_map<uint64_t, PromiseCapability> pendingPromises;
    mutable std::mutex pendingPromisesMutex;
    uint64_t nextPromiseId = 1;
    std::deque<PromiseCompletion> promiseCompletionQueue;
    mutable std::mutex promiseCompletionMutex;
    std::unique_ptr<PromiseCreationStack> creationStacks;

    // Events and timers: helpers.
    void addListener(const std::string& eventName, const qjs::Value& listener);
    void removeListener(const std::string& eventName, const qjs::Value& listener);
    void removeAllListeners(const std::string& eventName);
    void forgetListenerName(const std::string& eventName);
    qjs::Value timerFunction(const char* functionName, bool repeats);
    int32_t createTimer(qjs::Value callback, double delayMs, bool repeats,
                        std::vector<qjs::Value> arguments);
    void clearTimer(int32_t id);
    void runDueTimer(int32_t id);
    bool claimDueTime(double nowMs);
    void signalTimerPass(double dueMs);

    // Events and timers: the script thread's alone, except listenerNames.
    std::map<std::string, std::vector<qjs::Value>> listeners;
    std::set<std::string> listenerNames;
    mutable std::mutex listenerNamesMutex;
    std::map<int32_t, Timer> timers;
    TimerSchedule timerSchedule;
    int32_t nextTimerId = 1;
    std::atomic<double> nextTimerFireMs;
    std::atomic<double> scriptTimeMs{0.0};
    std::atomic<double> scriptClockOffsetMs{0.0};
};

} // namespace Vorel
