/*
 * Work is passed between threads through queues. Script tasks wait for the script thread, while
 * the main, post-sync and presentation queues are emptied by one shared drain template, each
 * described by a small constant record. Posting stores the task under the queue's mutex and then
 * wakes the receiving side; a drain takes one task at a time and runs it with the lock released.
 * The presentation queue can also be closed, which cancels what it still holds and refuses new
 * tasks until it is reopened.
 */
#include "app/Logger.h"
#include "app/ProfileScope.h"
#include "app/Profiler.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Exception.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

namespace Vorel {

// What sets one main-side queue apart from another: which thread may drain it, and how its length
// and task times are reported. The drain template reads these values instead of branching on the
// queue.
struct Scripting::MainSideDrain {
    bool (Scripting::*onOwningThread)() const;
    const char* wrongThreadText;
    const char* queueGauge;
    // The presentation queue reports its length once per drain, the native
    // queues after every take.
    bool queueGaugeOnceAtEnd;
    const char* taskTimeGauge;
    // Null: the task runs without a profile scope.
    const char* scopeName;
};

namespace {

constexpr const char* nativeWrongThreadText = "Native queue drained outside its owning thread";

// This overload pair lets the drain treat bare functions and ProcessTask records alike. Both
// return a reference into the task, so the task must outlive the run.
const std::function<void()>& runnableOf(const std::function<void()>& task) {
    return task;
}
const std::function<void()>& runnableOf(const Scripting::ProcessTask& task) {
    return task.run;
}

// The tag "load" gives "Script thread task failed [load]"; an empty tag adds no brackets.
std::string scriptFailureRow(const std::string& tag) {
    const std::string row = "Script thread task failed";
    return tag.empty() ? row : row + " [" + tag + "]";
}

std::string scriptScopeName(const std::string& tag) {
    return "job:" + (tag.empty() ? std::string("untagged") : tag);
}

} // namespace

// ---- thread roles ----

bool Scripting::isMainThread() const {
    return std::this_thread::get_id() == mainThreadId;
}

bool Scripting::isNativeThread() const {
    std::lock_guard lock(threadIdsMutex);
    return std::this_thread::get_id() == nativeThreadId;
}

bool Scripting::isScriptThread() const {
    return std::this_thread::get_id() == currentScriptThreadId();
}

// Read on every step of every script call, so without the lock; writes still
// take it, in the lock order the life cycle relies on.
std::thread::id Scripting::currentScriptThreadId() const {
    return scriptThreadId.load();
}

void Scripting::setScriptThreadId(std::thread::id id) {
    std::lock_guard lock(threadIdsMutex);
    scriptThreadId = id;
}

// ---- enqueue ----

void Scripting::enqueueScriptThreadTask(std::function<void(Scripting&)> task, std::string tag,
                                        bool forceQueue) {
    if (!task) {
        return;
    }
    // On the script thread the task runs at once, ahead of anything queued, and its exceptions
    // reach the caller instead of being logged by runScriptTask. Pass forceQueue to keep queue
    // order.
    if (!forceQueue && isScriptThread()) {
        task(*this);
        return;
    }
    bool wakeOwed = false;
    {
        // Under the state mutex, so the script thread's idle wait cannot miss it.
        std::lock_guard stateLock(stateMutex);
        std::lock_guard queueLock(scriptTasksMutex);
        scriptTasks.push_back({std::move(task), std::move(tag)});
        setQueueGauge(".scriptQueue", scriptTasks.size());
        wakeOwed = takeScriptWake();
    }
    if (wakeOwed) {
        wakeScriptThread();
    }
}

void Scripting::enqueueMainThreadTask(std::function<void()> task) {
    enqueueMainSideTask(mainThreadTasks, ".mainQueue", std::move(task));
}

void Scripting::enqueueMainThreadPostSyncTask(std::function<void()> task) {
    enqueueMainSideTask(postSyncTasks, ".postSyncQueue", std::move(task));
}

// Both queues that come through here are guarded by mainThreadTasksMutex; a queue with another
// mutex must not be passed in.
void Scripting::enqueueMainSideTask(std::deque<std::function<void()>>& queue,
                                    const char* gaugeSuffix, std::function<void()> task) {
    if (!task) {
        return;
    }
    {
        std::lock_guard lock(mainThreadTasksMutex);
        queue.push_back(std::move(task));
        setQueueGauge(gaugeSuffix, queue.size());
    }
    // Counted after the push, so whoever sees the new count can already find the task in its
    // queue.
    mainSideTasksQueued.fetch_add(1);
    wakeMainThread();
}

// False means the queue is closed and neither function was kept or called, so the caller has to
// deal with the refusal. After true, the task waits for a drain to run it or for closing to cancel
// it.
bool Scripting::enqueueProcessThreadTask(std::function<void()> run, std::function<void()> cancel) {
    {
        std::lock_guard lock(processThreadTasksMutex);
        if (!processThreadTasksOpen) {
            return false;
        }
        processThreadTasks.push_back({std::move(run), std::move(cancel)});
    }
    mainSideTasksQueued.fetch_add(1);
    wakeMainThread();
    return true;
}

// ---- drains ----

uint64_t Scripting::processScriptThreadTasks(uint64_t maxTasks) {
    // Tasks queued while it runs are included, so with maxTasks at 0 it ends only when the queue
    // is found empty.
    uint64_t ran = 0;
    while (maxTasks == 0 || ran < maxTasks) {
        std::optional<ScriptTask> task = takeScriptTask();
        if (!task) {
            break;
        }
        runScriptTask(*task);
        ++ran;
    }
    return ran;
}

std::optional<Scripting::ScriptTask> Scripting::takeScriptTask() {
    std::lock_guard lock(scriptTasksMutex);
    if (scriptTasks.empty()) {
        return std::nullopt;
    }
    std::optional<ScriptTask> task(std::move(scriptTasks.front()));
    scriptTasks.pop_front();
    setQueueGauge(".scriptQueue", scriptTasks.size());
    return task;
}

// A failing script task must not take the script thread down: report it and go on.
void Scripting::runScriptTask(ScriptTask& task) {
    ProfileScope scope(name + ":script", scriptScopeName(task.tag));
    try {
        task.task(*this);
    } catch (const qjs::exception&) {
        printJSException(rawContext);
    } catch (const std::exception& error) {
        Logger::error(scriptFailureRow(task.tag) + ": " + error.what());
    } catch (...) {
        Logger::error(scriptFailureRow(task.tag));
    }
}

uint64_t Scripting::processMainThreadTasks(uint64_t maxTasks, int64_t* budgetNs) {
    static constexpr MainSideDrain drain{&Scripting::isNativeThread,
                                         nativeWrongThreadText,
                                         ".mainQueue",
                                         false,
                                         ".nativeTaskMs",
                                         "queuedTask"};
    return drainMainSideQueue(mainThreadTasks, mainThreadTasksMutex, drain, maxTasks, budgetNs);
}

// Shares its mutex with the main queue but is a separate queue, so the caller decides when
// post-sync work runs relative to main tasks.
uint64_t Scripting::processMainThreadPostSyncTasks(uint64_t maxTasks, int64_t* budgetNs) {
    static constexpr MainSideDrain drain{&Scripting::isNativeThread,
                                         nativeWrongThreadText,
                                         ".postSyncQueue",
                                         false,
                                         ".nativeTaskMs",
                                         "postSyncTask"};
    return drainMainSideQueue(postSyncTasks, mainThreadTasksMutex, drain, maxTasks, budgetNs);
}

uint64_t Scripting::processProcessThreadTasks(uint64_t maxTasks, int64_t* budgetNs) {
    static constexpr MainSideDrain drain{
        &Scripting::isMainThread, "Presentation queue drained outside the process thread",
        ".presentationQueue",     true,
        ".presentationTaskMs",    nullptr};
    return drainMainSideQueue(processThreadTasks, processThreadTasksMutex, drain, maxTasks,
                              budgetNs);
}

// Only the tasks queued at entry are run, so a task that re-queues work cannot
// keep one drain going; the final wake brings the main loop round for the rest.
// A task's exception is not caught: it leaves the drain with the rest queued.
template <typename Task>
uint64_t Scripting::drainMainSideQueue(std::deque<Task>& queue, std::mutex& mutex,
                                       const MainSideDrain& drain, uint64_t maxTasks,
                                       int64_t* budgetNs) {
    if (!(this->*drain.onOwningThread)()) {
        throw std::logic_error(drain.wrongThreadText);
    }
    uint64_t limit = 0;
    {
        std::lock_guard lock(mutex);
        // With five tasks queued, a maxTasks of 3 gives a limit of 3 and a maxTasks of 0 gives 5.
        // A task added during the drain waits for the next one.
        limit = queue.size();
    }
    if (maxTasks != 0 && maxTasks < limit) {
        limit = maxTasks;
    }
    uint64_t ran = 0;
    // The budget is checked between tasks, so one task can overrun it. With 2 ms left and tasks of
    // 3 ms, the first runs, the budget drops to about -1 ms and the loop stops. The caller's
    // variable is updated, so one budget can span several drains.
    while (ran < limit && (budgetNs == nullptr || *budgetNs > 0)) {
        std::optional<Task> task = takeMainSideTask(queue, mutex, drain);
        // The queue can shrink below the limit meanwhile, for example when a presentation task
        // closes the queue, so an empty take simply ends the loop.
        if (!task) {
            break;
        }
        runMainSideTask(runnableOf(*task), drain, budgetNs);
        ++ran;
    }
    bool tasksRemain = false;
    {
        std::lock_guard lock(mutex);
        tasksRemain = !queue.empty();
        if (drain.queueGaugeOnceAtEnd) {
            setQueueGauge(drain.queueGauge, queue.size());
        }
    }
    if (tasksRemain) {
        wakeMainThread();
    }
    return ran;
}

template <typename Task>
std::optional<Task> Scripting::takeMainSideTask(std::deque<Task>& queue, std::mutex& mutex,
                                                const MainSideDrain& drain) {
    std::lock_guard lock(mutex);
    if (queue.empty()) {
        return std::nullopt;
    }
    std::optional<Task> task(std::move(queue.front()));
    queue.pop_front();
    if (!drain.queueGaugeOnceAtEnd) {
        setQueueGauge(drain.queueGauge, queue.size());
    }
    return task;
}

void Scripting::runMainSideTask(const std::function<void()>& run, const MainSideDrain& drain,
                                int64_t* budgetNs) {
    // Optional because the scope must last until the end of the function yet is not wanted for
    // every queue.
    std::optional<ProfileScope> scope;
    if (drain.scopeName != nullptr) {
        scope.emplace(name + ":main", drain.scopeName);
    }
    const auto start = std::chrono::steady_clock::now();
    // A presentation task may come without a run part; it then does nothing.
    if (run) {
        run();
    }
    const int64_t elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    if (budgetNs != nullptr) {
        *budgetNs -= elapsedNs;
    }
    // The gauge holds whole milliseconds, rounded down: 1,999,999 ns is shown as 1 and anything
    // shorter than a millisecond as 0. The budget above is charged the exact nanoseconds.
    setQueueGauge(drain.taskTimeGauge, static_cast<uint64_t>(elapsedNs / 1'000'000));
}

void Scripting::setQueueGauge(const char* suffix, uint64_t value) const {
    Profiler& profiler = Profiler::instance();
    // Checked first, so that no gauge name is built while profiling is off.
    if (profiler.isEnabled()) {
        profiler.setGauge(name + suffix, value);
    }
}

// ---- presentation gate ----

void Scripting::closeProcessThreadTasks() {
    if (!isMainThread()) {
        throw std::logic_error("Presentation queue closed outside the process thread");
    }
    std::deque<ProcessTask> cancelled;
    {
        std::lock_guard lock(processThreadTasksMutex);
        processThreadTasksOpen = false;
        // Closing and emptying share one lock, so no task can be queued between the two and miss
        // its cancellation.
        cancelled.swap(processThreadTasks);
    }
    // The cancel functions run with the lock released, so one that tries to queue a new
    // presentation task gets false instead of a deadlock. Tasks without a cancel function are just
    // dropped.
    for (const ProcessTask& task : cancelled) {
        if (task.cancel) {
            task.cancel();
        }
    }
}

void Scripting::openProcessThreadTasks() {
    processThreadTasksOpen = true;
}

// ---- wakes ----

void Scripting::wakeMainThread() const {
    if (mainThreadWake) {
        mainThreadWake();
    }
}

// Installed by main before any other thread can wake the main loop.
void Scripting::setMainThreadWakeCallback(std::function<void()> wake) {
    // Must be set before the updateScriptTimeMs call below, which re-bases the clock only when the
    // flag is on. At a steady time of 5000 and a script time of 1200 the offset becomes 3800, so
    // script time goes on from 1200 without a jump.
    mainThreadWakeInstalled = static_cast<bool>(wake);
    mainThreadWake = std::move(wake);
    // With a wake callable the script clock runs continuously between ticks:
    // re-base it on the current script time.
    updateScriptTimeMs(scriptTimeMs);
}

void Scripting::wakeScriptThread() {
    scriptWakeCondition.notify_one();
}

// Call with stateMutex held, because the waiting flag is read and cleared here. The caller that
// gets true owes the thread a notification once its locks are released. Three posts during one
// wait raise the counter by three, but only the first returns true.
bool Scripting::takeScriptWake() {
    scriptWorkPosted.fetch_add(1);
    return std::exchange(scriptThreadWaiting, false);
}

} // namespace Vorel
