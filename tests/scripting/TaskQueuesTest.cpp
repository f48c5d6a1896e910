/*
 * Exercises the task queues of a Scripting runtime through their enqueue and drain calls, mostly
 * on one thread so that each step can be checked in order. The three main-side queues share one
 * parameterized suite driven by a table of function and member pointers, while the presentation
 * gate, the script queue, thread roles and the wake callback have suites of their own. Each
 * Harness counts wakes and gives its runtime a unique name, under which tests look up gauges and
 * call counters in the shared Profiler. The last two tests add real producer threads and check
 * that no task runs on the wrong one.
 */
#include "RuntimeFixture.h"
#include "app/Profiler.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Exception.h"

#include <gtest/gtest.h>
#include <quickjs.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vorel::Scripting;
using namespace std::chrono_literals;

// The Profiler instance is shared by all tests, and its entries are found by a name that starts
// with the runtime's. With a reused name, a gauge left by an earlier test could break a check that
// expects no gauge yet. The first call returns "queues1"; the counter is atomic, so concurrent
// callers still get different names.
std::string uniqueRuntimeName() {
    static std::atomic<int> counter{0};
    return "queues" + std::to_string(++counter);
}

// A runtime with a counting main-loop wake and a name of its own, so that its
// gauges and profile counters are told apart from every other test's.
struct Harness {
    // Atomic because producer threads enqueue too, and an enqueue triggers the wake callback. It
    // is declared before the runtime so that it is destroyed after it, and a late wake still finds
    // a live counter.
    std::atomic<int> wakes{0};
    Scripting runtime;

    Harness() {
        runtime.name = uniqueRuntimeName();
        // The callback keeps the address of this Harness, which therefore has to stay where it was
        // built; the atomic member already rules out copying and moving it.
        runtime.setMainThreadWakeCallback([this] { ++wakes; });
    }
};

// Switches profiling on for a scope and then restores the earlier setting, so that one test does
// not change what the next one records. Tests declare it before their Harness, which keeps
// profiling on for the whole life of the runtime.
class ProfilingOn {
public:
    ProfilingOn()
        : wasEnabled(Vorel::Profiler::instance().isEnabled()) {
        Vorel::Profiler::instance().setEnabled(true);
    }
    ~ProfilingOn() { Vorel::Profiler::instance().setEnabled(wasEnabled); }

private:
    bool wasEnabled;
};

// Returns nullopt when no gauge of that name has been recorded, which is not the same as a gauge
// that reads 0. Several tests rely on the difference to show that a call returned before it wrote
// its gauge.
std::optional<uint64_t> gauge(const std::string& name) {
    for (const auto& entry : Vorel::Profiler::instance().snapshot().gauges) {
        if (entry.name == name) {
            return entry.current;
        }
    }
    return std::nullopt;
}

// The category is matched against the counter's thread field, which for these runtimes holds text
// such as "queues3:main". A counter that was never recorded reads as 0 calls.
uint64_t profiledCalls(const std::string& category, const std::string& name) {
    for (const auto& counter : Vorel::Profiler::instance().snapshot().counters) {
        if (counter.thread == category && counter.name == name) {
            return counter.calls;
        }
    }
    return 0;
}

// With a start position of 0, rfind can match only at the front of the string, so this is a plain
// prefix test.
bool anyCounterIn(const std::string& categoryPrefix) {
    for (const auto& counter : Vorel::Profiler::instance().snapshot().counters) {
        if (counter.thread.rfind(categoryPrefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Spins instead of sleeping: the tests need a task that lasts at least this long, and a sleep
// could overshoot a wait of 20 microseconds many times over.
void spinFor(std::chrono::nanoseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// Runs the call on a fresh thread and hands back the text of the logic_error it throws. The join
// comes before text is read, so the string needs no lock. Any other exception type would leave the
// thread function and end the process through std::terminate.
template <typename Call>
std::string logicErrorOnOtherThread(Call call) {
    std::string text = "no exception";
    std::thread other([&] {
        try {
            call();
        } catch (const std::logic_error& error) {
            text = error.what();
        }
    });
    other.join();
    return text;
}

// ---- the three main-side queues share one algorithm: one table ----

struct MainSideQueue {
    // Becomes the last part of the test name, so it has to be a valid identifier fragment without
    // spaces or hyphens.
    const char* label;
    // A plain function pointer, so the table can hold only lambdas without captures; the runtime
    // and the task arrive as arguments.
    void (*enqueue)(Scripting&, std::function<void()>);
    // The three drains share this signature: a task limit, an optional time budget in nanoseconds
    // that is reduced in place, and the number of tasks run as the result.
    uint64_t (Scripting::*drain)(uint64_t, int64_t*);
    // This suffix and the task time one below are appended to the runtime's name to form the full
    // gauge name, for example "queues3.mainQueue".
    const char* queueGauge;
    // Tells whether enqueueing already writes the length gauge. The presentation queue writes it
    // only when drained, so before the first drain its gauge does not exist.
    bool gaugeOnEnqueue;
    const char* taskTimeGauge;
};

const MainSideQueue mainSideQueues[] = {
    {"Presentation",
     [](Scripting& runtime, std::function<void()> task) {
         // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this
         // lambda; the test that called enqueue carries on.
         ASSERT_TRUE(runtime.enqueueProcessThreadTask(std::move(task), {}));
     },
     &Scripting::processProcessThreadTasks, ".presentationQueue", false, ".presentationTaskMs"},
    {"MainThread",
     [](Scripting& runtime, std::function<void()> task) {
         runtime.enqueueMainThreadTask(std::move(task));
     },
     &Scripting::processMainThreadTasks, ".mainQueue", true, ".nativeTaskMs"},
    {"PostSync",
     [](Scripting& runtime, std::function<void()> task) {
         runtime.enqueueMainThreadPostSyncTask(std::move(task));
     },
     &Scripting::processMainThreadPostSyncTasks, ".postSyncQueue", true, ".nativeTaskMs"},
};

class MainSideQueues : public ::testing::TestWithParam<MainSideQueue> {
protected:
    void enqueue(Harness& harness, std::function<void()> task) {
        GetParam().enqueue(harness.runtime, std::move(task));
    }
    // The tasks hold a reference to ran, so a test must not drain them after that counter has gone
    // out of scope.
    void enqueueCounting(Harness& harness, int count, std::atomic<int>& ran) {
        for (int i = 0; i < count; ++i) {
            enqueue(harness, [&ran] { ++ran; });
        }
    }
    // The defaults mean no limits: 0 tasks stands for everything queued at entry, and a null
    // budget for unlimited time.
    uint64_t drain(Harness& harness, uint64_t maxTasks = 0, int64_t* budgetNs = nullptr) {
        // The parentheses are required, because the call operator binds tighter than the member
        // pointer operator.
        return (harness.runtime.*GetParam().drain)(maxTasks, budgetNs);
    }
};

// The test thread is the one that drains these queues, yet its own tasks still wait for a drain.
// Wakes are not merged either: two enqueues give two wakes.
TEST_P(MainSideQueues, EnqueueWakesTheMainLoopAndNeverRunsTheTaskInline) {
    Harness harness;
    std::atomic<int> ran{0};
    enqueueCounting(harness, 2, ran);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(harness.wakes, 2);
}

// With five tasks and a limit of 2, the first drain runs two, sends one wake for the three left
// over, and the second drain returns 3. With a limit of 9 it runs five, sends no wake and leaves
// nothing for the second.
TEST_P(MainSideQueues, MaxTasksBoundsOneDrainToTheTasksQueuedAtEntry) {
    struct Case {
        uint64_t maxTasks;
        uint64_t run;
    };
    for (const Case c : {Case{0, 5}, Case{2, 2}, Case{5, 5}, Case{9, 5}}) {
        SCOPED_TRACE(c.maxTasks);
        Harness harness;
        std::atomic<int> ran{0};
        enqueueCounting(harness, 5, ran);
        // The five enqueues have already sent wakes of their own, so only the difference from here
        // on belongs to the drain.
        const int wakesBefore = harness.wakes;
        EXPECT_EQ(drain(harness, c.maxTasks), c.run);
        EXPECT_EQ(ran, static_cast<int>(c.run));
        const bool tasksLeft = c.run < 5;
        EXPECT_EQ(harness.wakes, wakesBefore + (tasksLeft ? 1 : 0));
        EXPECT_EQ(drain(harness), 5 - c.run);
    }
}

// The drain fixes its share of tasks at entry, so a task that queues itself again cannot keep one
// tick busy forever.
TEST_P(MainSideQueues, TaskQueuedDuringTheDrainRunsInTheNextCallWhichTheFinalWakeBrings) {
    Harness harness;
    std::atomic<int> ran{0};
    enqueue(harness, [&] { enqueue(harness, [&ran] { ++ran; }); });
    const int wakesBefore = harness.wakes;
    EXPECT_EQ(drain(harness), 1u);
    EXPECT_EQ(ran, 0);
    // One wake from the inner enqueue, one from the drain finding work left.
    EXPECT_EQ(harness.wakes, wakesBefore + 2);
    EXPECT_EQ(drain(harness), 1u);
    EXPECT_EQ(ran, 1);
    // The second drain empties the queue, so it adds no wake.
    EXPECT_EQ(harness.wakes, wakesBefore + 2);
}

// The budget is looked at before the first task, and zero counts as spent just like a negative
// value. Nothing runs and so nothing is subtracted, but the task left in the queue still earns a
// wake; without it the main loop might sleep on pending work.
TEST_P(MainSideQueues, ExhaustedBudgetRunsNothingAndStillWakes) {
    for (const int64_t budget : {int64_t{0}, int64_t{-1}, int64_t{-3'000'000}}) {
        SCOPED_TRACE(budget);
        Harness harness;
        std::atomic<int> ran{0};
        enqueueCounting(harness, 1, ran);
        const int wakesBefore = harness.wakes;
        int64_t remaining = budget;
        EXPECT_EQ(drain(harness, 0, &remaining), 0u);
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(remaining, budget);
        EXPECT_EQ(harness.wakes, wakesBefore + 1);
    }
}

// The budget is checked only between tasks and never interrupts one. Here 1000 ns are left at the
// start, so the first task begins; it spins for 20,000 ns and leaves at most -19,000, which is why
// the second task stays queued.
TEST_P(MainSideQueues, TaskLongerThanTheBudgetRunsToItsEndAndLeavesItNegative) {
    Harness harness;
    bool finished = false;
    std::atomic<int> ran{0};
    enqueue(harness, [&] {
        spinFor(20us);
        finished = true;
    });
    enqueueCounting(harness, 1, ran);
    int64_t budget = 1000;
    EXPECT_EQ(drain(harness, 0, &budget), 1u);
    EXPECT_TRUE(finished);
    // The bound is looser than the expected -19,000, so a small difference between the two time
    // measurements does not fail the test.
    EXPECT_LT(budget, -15'000);
    EXPECT_EQ(ran, 0);
    // Passing the same negative budget again runs nothing; the next call has no budget and picks
    // up the remaining task.
    EXPECT_EQ(drain(harness, 0, &budget), 0u);
    EXPECT_EQ(drain(harness), 1u);
}

TEST_P(MainSideQueues, TaskTimeGaugeTruncatesToWholeMilliseconds) {
    ProfilingOn profiling;
    Harness harness;
    enqueue(harness, [] { spinFor(900us); });
    // Taken before the drain starts, so the outer time contains the task's time and is a valid
    // upper bound for it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(drain(harness), 1u);
    // Dividing one duration by another yields a whole number and drops the fraction: 0.95 ms
    // becomes 0 and 1.4 ms becomes 1.
    const auto outerMs = (std::chrono::steady_clock::now() - start) / 1ms;
    // The task's own time lies within the drain's; when the drain took under
    // 1 ms, as it normally does, the 0.9 ms task must read 0, not 1.
    const auto taskMs = gauge(harness.runtime.name + GetParam().taskTimeGauge);
    ASSERT_TRUE(taskMs.has_value());
    EXPECT_LE(*taskMs, static_cast<uint64_t>(outerMs));
}

TEST_P(MainSideQueues, QueueGaugeFollowsTheQueueLength) {
    ProfilingOn profiling;
    Harness harness;
    const std::string name = harness.runtime.name + GetParam().queueGauge;
    std::atomic<int> ran{0};
    enqueueCounting(harness, 3, ran);
    // Only the queues that write their gauge on enqueue show 3 at this point. After the drain of
    // one task all three queues show 2.
    EXPECT_EQ(gauge(name), GetParam().gaugeOnEnqueue ? std::optional<uint64_t>(3) : std::nullopt);
    EXPECT_EQ(drain(harness, 1), 1u);
    EXPECT_EQ(gauge(name), 2u);
    EXPECT_EQ(drain(harness), 2u);
    EXPECT_EQ(gauge(name), 0u);
}

// A throwing task is taken off the queue before it runs, so the later drain returns 2 and not 3.
// The exception also skips what the drain does at its end: no wake is sent for the two tasks left,
// and the task time gauge is never written. A caller that catches the exception has to drain again
// by itself.
TEST_P(MainSideQueues, ThrowingTaskLeavesTheRestQueuedAndPropagates) {
    ProfilingOn profiling;
    Harness harness;
    std::atomic<int> ran{0};
    enqueue(harness, [] { throw std::runtime_error("task broke"); });
    enqueueCounting(harness, 2, ran);
    const int wakesBefore = harness.wakes;
    try {
        drain(harness);
        // Reached only if the drain swallowed the exception; without this line such a drain would
        // pass unnoticed through the try block.
        ADD_FAILURE() << "the task's exception did not leave the drain";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "task broke");
    }
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(harness.wakes, wakesBefore);
    EXPECT_EQ(gauge(harness.runtime.name + GetParam().taskTimeGauge), std::nullopt);
    EXPECT_EQ(drain(harness), 2u);
    EXPECT_EQ(ran, 2);
}

// The generator turns each label into a test name suffix such as "PostSync", so a failure names
// its queue and not just an index.
INSTANTIATE_TEST_SUITE_P(TaskQueues, MainSideQueues, ::testing::ValuesIn(mainSideQueues),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- behaviour particular to one queue, or across queues ----

TEST(TaskQueues, TheTicksThreeDrainsShareOneBudget) {
    Harness harness;
    Scripting& runtime = harness.runtime;
    std::atomic<int> ran{0};
    ASSERT_TRUE(runtime.enqueueProcessThreadTask([] { spinFor(20us); }, {}));
    runtime.enqueueMainThreadTask([&ran] { ++ran; });
    runtime.enqueueMainThreadPostSyncTask([&ran] { ++ran; });
    int64_t budget = 1000;
    EXPECT_EQ(runtime.processProcessThreadTasks(0, &budget), 1u);
    EXPECT_EQ(runtime.processMainThreadTasks(0, &budget), 0u);
    EXPECT_EQ(runtime.processMainThreadPostSyncTasks(0, &budget), 0u);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(runtime.processMainThreadTasks(0, nullptr), 1u);
    EXPECT_EQ(runtime.processMainThreadPostSyncTasks(0, nullptr), 1u);
}

TEST(TaskQueues, EmptyCallablesAreIgnoredWithoutGaugeOrWake) {
    struct Case {
        const char* label;
        void (*enqueueEmpty)(Scripting&);
        const char* gauge;
    };
    const Case cases[] = {
        {"main", [](Scripting& r) { r.enqueueMainThreadTask({}); }, ".mainQueue"},
        {"post-sync", [](Scripting& r) { r.enqueueMainThreadPostSyncTask({}); }, ".postSyncQueue"},
        {"script", [](Scripting& r) { r.enqueueScriptThreadTask({}, "tag", true); },
         ".scriptQueue"},
    };
    // Without profiling, an absent gauge would prove nothing about whether the enqueue wrote one.
    ProfilingOn profiling;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness harness;
        c.enqueueEmpty(harness.runtime);
        EXPECT_EQ(harness.wakes, 0);
        // Checked before the drains below, since draining may write the gauge as well.
        EXPECT_EQ(gauge(harness.runtime.name + c.gauge), std::nullopt);
        EXPECT_EQ(harness.runtime.processMainThreadTasks(0, nullptr), 0u);
        EXPECT_EQ(harness.runtime.processMainThreadPostSyncTasks(0, nullptr), 0u);
        EXPECT_EQ(harness.runtime.processScriptThreadTasks(0), 0u);
    }
}

// Each drain records its tasks under its own category and name: the main thread queues use fixed
// names, while the script queue puts "job:" in front of the task's tag.
TEST(TaskQueues, EachDrainRunsItsTasksInItsOwnProfileScope) {
    ProfilingOn profiling;
    Harness harness;
    Scripting& runtime = harness.runtime;
    runtime.enqueueMainThreadTask([] {});
    runtime.enqueueMainThreadPostSyncTask([] {});
    runtime.enqueueScriptThreadTask([](Scripting&) {}, "input.event", true);
    runtime.enqueueScriptThreadTask([](Scripting&) {}, "", true);
    runtime.processMainThreadTasks(0, nullptr);
    runtime.processMainThreadPostSyncTasks(0, nullptr);
    runtime.processScriptThreadTasks(0);
    EXPECT_EQ(profiledCalls(runtime.name + ":main", "queuedTask"), 1u);
    EXPECT_EQ(profiledCalls(runtime.name + ":main", "postSyncTask"), 1u);
    EXPECT_EQ(profiledCalls(runtime.name + ":script", "job:input.event"), 1u);
    EXPECT_EQ(profiledCalls(runtime.name + ":script", "job:untagged"), 1u);

    // The presentation drain opens no scope. It needs a runtime of its own, because the one above
    // has already recorded counters under its name.
    Harness presentation;
    ASSERT_TRUE(presentation.runtime.enqueueProcessThreadTask([] {}, {}));
    presentation.runtime.processProcessThreadTasks(0, nullptr);
    EXPECT_FALSE(anyCounterIn(presentation.runtime.name));
}

// The thread check has to come before any change to a queue. After the failed call the gate is
// still open, and each of the three drains still finds its one task when called from the right
// thread.
TEST(TaskQueues, WrongThreadThrowsBeforeAnyTaskIsTouched) {
    struct Case {
        const char* label;
        void (*call)(Scripting&);
        const char* text;
    };
    const Case cases[] = {
        {"presentation drain", [](Scripting& r) { r.processProcessThreadTasks(0, nullptr); },
         "Presentation queue drained outside the process thread"},
        {"main drain", [](Scripting& r) { r.processMainThreadTasks(0, nullptr); },
         "Native queue drained outside its owning thread"},
        {"post-sync drain", [](Scripting& r) { r.processMainThreadPostSyncTasks(0, nullptr); },
         "Native queue drained outside its owning thread"},
        {"close", [](Scripting& r) { r.closeProcessThreadTasks(); },
         "Presentation queue closed outside the process thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness harness;
        Scripting& runtime = harness.runtime;
        std::atomic<int> touched{0};
        // Both parts of the presentation task count as a touch, so a close that cancelled first
        // and threw afterwards would be caught too.
        ASSERT_TRUE(runtime.enqueueProcessThreadTask([&] { ++touched; }, [&] { ++touched; }));
        runtime.enqueueMainThreadTask([&] { ++touched; });
        runtime.enqueueMainThreadPostSyncTask([&] { ++touched; });
        EXPECT_EQ(logicErrorOnOtherThread([&] { c.call(runtime); }), c.text);
        EXPECT_EQ(touched, 0);
        EXPECT_TRUE(runtime.processThreadTasksAreOpen());
        EXPECT_EQ(runtime.processProcessThreadTasks(0, nullptr), 1u);
        EXPECT_EQ(runtime.processMainThreadTasks(0, nullptr), 1u);
        EXPECT_EQ(runtime.processMainThreadPostSyncTasks(0, nullptr), 1u);
    }
}

// ---- presentation gate ----

struct PresentationCalls {
    int runs = 0;
    int cancels = 0;
};

// The queued task refers to calls, which therefore has to outlive the task's run or cancellation.
// Incrementing separate counters tells the two outcomes apart.
bool offer(Scripting& runtime, PresentationCalls& calls) {
    return runtime.enqueueProcessThreadTask([&calls] { ++calls.runs; },
                                            [&calls] { ++calls.cancels; });
}

// Closing takes the queued tasks in order and calls their cancel parts instead of their run parts.
// The second task has no cancel part and must be skipped, because calling an empty std::function
// throws; hence the order 1, 3. A second close finds nothing left to cancel.
TEST(PresentationGate, CloseCancelsEveryQueuedTaskOnceInOrderAndNeverRunsIt) {
    Harness harness;
    Scripting& runtime = harness.runtime;
    std::vector<int> cancelOrder;
    PresentationCalls calls;
    ASSERT_TRUE(
        runtime.enqueueProcessThreadTask([&] { ++calls.runs; }, [&] { cancelOrder.push_back(1); }));
    ASSERT_TRUE(runtime.enqueueProcessThreadTask([&] { ++calls.runs; }, {}));
    ASSERT_TRUE(
        runtime.enqueueProcessThreadTask([&] { ++calls.runs; }, [&] { cancelOrder.push_back(3); }));
    runtime.closeProcessThreadTasks();
    EXPECT_EQ(cancelOrder, (std::vector<int>{1, 3}));
    EXPECT_FALSE(runtime.processThreadTasksAreOpen());
    EXPECT_EQ(runtime.processProcessThreadTasks(0, nullptr), 0u);
    runtime.closeProcessThreadTasks();
    EXPECT_EQ(cancelOrder, (std::vector<int>{1, 3}));
    EXPECT_EQ(calls.runs, 0);
}

TEST(PresentationGate, OfferAfterCloseIsRefusedAndDropsBothCallablesUncalled) {
    Harness harness;
    Scripting& runtime = harness.runtime;
    runtime.closeProcessThreadTasks();
    // Read after the close, so that a wake sent by closing would not be blamed on the refused
    // offer.
    const int wakesBefore = harness.wakes;
    auto token = std::make_shared<int>(0);
    PresentationCalls calls;
    EXPECT_FALSE(runtime.enqueueProcessThreadTask([token, &calls] { ++calls.runs; },
                                                  [token, &calls] { ++calls.cancels; }));
    // Each lambda held a copy of the token. A count of 1 shows that both are already destroyed and
    // that the closed queue kept neither.
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_EQ(harness.wakes, wakesBefore);
    EXPECT_EQ(runtime.processProcessThreadTasks(0, nullptr), 0u);
    EXPECT_EQ(calls.runs + calls.cancels, 0);

    // Opening the gate again accepts new tasks but does not bring back the refused one, so exactly
    // one task runs.
    runtime.openProcessThreadTasks();
    EXPECT_TRUE(offer(runtime, calls));
    EXPECT_EQ(runtime.processProcessThreadTasks(0, nullptr), 1u);
    EXPECT_EQ(calls.runs, 1);
    EXPECT_EQ(calls.cancels, 0);
}

// Unlike the other main-side queues, which ignore an empty callable, this one takes the task and
// counts it in the drain. The cancel part stays uncalled because the task was drained and not
// cancelled.
TEST(PresentationGate, TaskWithoutRunPartIsTakenAndDoesNothing) {
    Harness harness;
    PresentationCalls calls;
    ASSERT_TRUE(harness.runtime.enqueueProcessThreadTask({}, [&] { ++calls.cancels; }));
    EXPECT_EQ(harness.runtime.processProcessThreadTasks(0, nullptr), 1u);
    EXPECT_EQ(calls.cancels, 0);
}

// ---- script queue ----

class ScriptQueue : public ::testing::Test {
protected:
    // The destructor body runs before the Harness member is destroyed, so the runtime is torn down
    // without the test thread still registered as its script thread.
    ~ScriptQueue() override { runtime().setScriptThreadId({}); }

    Scripting& runtime() { return harness.runtime; }
    void becomeScriptThread() { runtime().setScriptThreadId(std::this_thread::get_id()); }

    Harness harness;
};

// Only a call from the script thread without forceQueue runs the task before returning, and such a
// task never enters the queue, so the drain returns 0. In the other three cases the drain returns
// 1. Either way the task has run exactly once at the end.
TEST_F(ScriptQueue, RunsInlineOnlyOnTheScriptThreadWithoutForceQueue) {
    struct Case {
        bool onScriptThread;
        bool forceQueue;
        bool ranBeforeReturn;
    };
    for (const Case c : {Case{true, false, true}, Case{true, true, false},
                         Case{false, false, false}, Case{false, true, false}}) {
        SCOPED_TRACE(::testing::Message()
                     << "script thread " << c.onScriptThread << ", forced " << c.forceQueue);
        // A default thread id stands for no thread, so the comparison with the calling thread
        // fails and the task is queued.
        runtime().setScriptThreadId(c.onScriptThread ? std::this_thread::get_id()
                                                     : std::thread::id());
        int runs = 0;
        runtime().enqueueScriptThreadTask([&](Scripting&) { ++runs; }, "tag", c.forceQueue);
        EXPECT_EQ(runs, c.ranBeforeReturn ? 1 : 0);
        EXPECT_EQ(runtime().processScriptThreadTasks(0), c.ranBeforeReturn ? 0u : 1u);
        EXPECT_EQ(runs, 1);
    }
}

// An inline task is an ordinary call for whoever enqueues it, so its exception comes straight
// back. The same failure in a queued task is logged by the drain instead.
TEST_F(ScriptQueue, InlineTaskFailureReachesTheCaller) {
    becomeScriptThread();
    EXPECT_THROW(runtime().enqueueScriptThreadTask(
                     [](Scripting&) { throw std::runtime_error("inline"); }, "tag"),
                 std::runtime_error);
}

// The script drain goes on until its queue is empty, unlike the main-side drains, which stop at
// the tasks present on entry. The forced task waits while the inline one runs inside the outer
// task, which gives outer, inline, forced. The result is 2 because the inline task was never
// queued.
TEST_F(ScriptQueue, TasksQueuedDuringTheDrainRunInTheSameCall) {
    becomeScriptThread();
    std::vector<std::string> order;
    runtime().enqueueScriptThreadTask(
        [&](Scripting& self) {
            order.push_back("outer");
            self.enqueueScriptThreadTask([&](Scripting&) { order.push_back("forced"); }, "", true);
            self.enqueueScriptThreadTask([&](Scripting&) { order.push_back("inline"); }, "");
        },
        "", true);
    EXPECT_EQ(runtime().processScriptThreadTasks(0), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inline", "forced"}));
}

TEST_F(ScriptQueue, MaxTasksLimitsOneDrainAndTheGaugeFollowsTheLength) {
    ProfilingOn profiling;
    const std::string name = runtime().name + ".scriptQueue";
    int runs = 0;
    for (int i = 0; i < 3; ++i) {
        runtime().enqueueScriptThreadTask([&](Scripting&) { ++runs; }, "", true);
    }
    EXPECT_EQ(gauge(name), 3u);
    EXPECT_EQ(runtime().processScriptThreadTasks(2), 2u);
    EXPECT_EQ(gauge(name), 1u);
    EXPECT_EQ(runtime().processScriptThreadTasks(0), 1u);
    EXPECT_EQ(gauge(name), 0u);
    EXPECT_EQ(runs, 3);
}

// A queued failure ends as one log row, with the tag in brackets and the text of a standard
// exception after a colon. The drain returns 2, so the failed task counts as run, and the task
// behind it still gets its turn.
TEST_F(ScriptQueue, FailingTaskLogsOneErrorRowAndTheDrainGoesOn) {
    struct Case {
        const char* tag;
        bool standardException;
        const char* row;
    };
    const Case cases[] = {
        {"input.event", true, "Script thread task failed [input.event]: bad input"},
        {"", true, "Script thread task failed: bad input"},
        {"input.event", false, "Script thread task failed [input.event]"},
        {"", false, "Script thread task failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // A new capture for each case keeps rows from earlier cases out of the comparison.
        Vorel::Testing::LogCapture log;
        int laterRuns = 0;
        runtime().enqueueScriptThreadTask(
            [standard = c.standardException](Scripting&) {
                if (standard) {
                    throw std::invalid_argument("bad input");
                }
                // An int is not a std::exception and has no text to show, so this reaches the
                // drain's handling of unknown types.
                throw 7;
            },
            c.tag, true);
        runtime().enqueueScriptThreadTask([&](Scripting&) { ++laterRuns; }, "", true);
        EXPECT_EQ(runtime().processScriptThreadTasks(0), 2u);
        EXPECT_EQ(laterRuns, 1);
        EXPECT_EQ(log.errors(), std::vector<std::string>{c.row});
    }
}

// JS_ThrowTypeError leaves the error pending in the context, and qjs::exception is built from that
// context alone. The drain therefore has to fetch the message from the context.
TEST_F(ScriptQueue, ScriptExceptionIsPrintedFromTheRuntimesContext) {
    Vorel::Testing::LogCapture log;
    // Comes first because the task uses the runtime's context handle.
    runtime().initializeRuntime();
    runtime().enqueueScriptThreadTask(
        [](Scripting& self) {
            JS_ThrowTypeError(self.contextHandle(), "task threw");
            throw qjs::exception(self.contextHandle());
        },
        "input.event", true);
    EXPECT_EQ(runtime().processScriptThreadTasks(0), 1u);
    const auto rows = log.errors();
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.front().find("TypeError: task threw"), std::string::npos) << rows.front();
}

// ---- thread roles and wakes ----

TEST(ThreadRoles, ConstructingThreadIsMainAndNativeAndAnyThreadCanBeMadeTheScriptThread) {
    Scripting runtime;
    EXPECT_TRUE(runtime.isMainThread());
    EXPECT_TRUE(runtime.isNativeThread());
    EXPECT_FALSE(runtime.isScriptThread());
    EXPECT_EQ(runtime.currentScriptThreadId(), std::thread::id());

    // Each flag starts as the opposite of what is expected, so a check fails if the other thread
    // never wrote it.
    bool otherIsMain = true;
    bool otherIsNative = true;
    bool otherIsScript = false;
    std::thread other([&] {
        otherIsMain = runtime.isMainThread();
        otherIsNative = runtime.isNativeThread();
        runtime.setScriptThreadId(std::this_thread::get_id());
        otherIsScript = runtime.isScriptThread();
    });
    other.join();
    EXPECT_FALSE(otherIsMain);
    EXPECT_FALSE(otherIsNative);
    EXPECT_TRUE(otherIsScript);
    EXPECT_FALSE(runtime.isScriptThread());
    // The thread with this id has ended, and the system may give the same id to a later thread.
    runtime.setScriptThreadId({});
}

// Without a callback, both a direct wake and the wake from an enqueue must do nothing.
TEST(MainThreadWake, IsANoOpUntilInstalledAndReplacingDropsThePreviousCallable) {
    Scripting runtime;
    runtime.wakeMainThread();
    runtime.enqueueMainThreadTask([] {});

    auto firstToken = std::make_shared<int>(0);
    int firstWakes = 0;
    runtime.setMainThreadWakeCallback([firstToken, &firstWakes] { ++firstWakes; });
    runtime.wakeMainThread();
    EXPECT_EQ(firstWakes, 1);

    int secondWakes = 0;
    runtime.setMainThreadWakeCallback([&secondWakes] { ++secondWakes; });
    // The first callable owned the other reference to the token, so a count of 1 shows that it was
    // destroyed on replacement and not merely unused.
    EXPECT_EQ(firstToken.use_count(), 1);
    runtime.wakeMainThread();
    EXPECT_EQ(firstWakes, 1);
    EXPECT_EQ(secondWakes, 1);
}

// From the installation on, the clock continues from the last script time. The lower bound shows
// that time does not jump back; the upper one allows ten minutes for a slow machine, yet would
// still reveal a clock counting from an unrelated origin.
TEST(MainThreadWake, InstallingItRebasesTheScriptClockOnTheCurrentScriptTime) {
    Scripting runtime;
    runtime.updateScriptTimeMs(1000.0);
    runtime.setMainThreadWakeCallback([] {});
    const double now = runtime.scriptTimeNowMs();
    EXPECT_GE(now, 1000.0);
    EXPECT_LT(now, 1000.0 + 600'000.0);
}

// ---- real threads ----

TEST(TaskQueuesThreaded, TasksFromManyProducersEachRunOnceOnTheNativeThread) {
    constexpr int producers = 4;
    constexpr int tasksPerQueue = 50;
    // Each producer adds 50 tasks to each of three queues, so 4 * 50 * 3 gives 600 runs.
    constexpr int total = producers * tasksPerQueue * 3;
    Harness harness;
    Scripting& runtime = harness.runtime;
    std::atomic<int> ran{0};
    std::atomic<int> offThread{0};
    const auto task = [&] {
        ++ran;
        if (!runtime.isNativeThread()) {
            ++offThread;
        }
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&] {
            for (int i = 0; i < tasksPerQueue; ++i) {
                runtime.enqueueMainThreadTask(task);
                runtime.enqueueMainThreadPostSyncTask(task);
                runtime.enqueueProcessThreadTask(task, {});
            }
        });
    }
    // Nothing else in this test drains the queues, so waitUntil has to do it on this thread while
    // it polls. The check is an EXPECT because a fatal one would return before the joins, and
    // destroying a joinable std::thread ends the process.
    EXPECT_TRUE(Vorel::Testing::waitUntil(runtime, [&] { return ran == total; }));
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(ran, total);
    EXPECT_EQ(offThread, 0);
}

class TaskQueuesOnScriptThread : public Vorel::Testing::RuntimeFixture {};

// Each of the 200 tasks makes a round trip: a producer queues it, the script thread runs it and
// queues a reply, and the native thread runs the reply. A lost wake on the way to the script
// thread would leave tasks waiting and let the wait below run out.
TEST_F(TaskQueuesOnScriptThread,
       ProducersReachTheSleepingScriptThreadAndItsRepliesReachTheNativeOne) {
    ASSERT_TRUE(start());
    constexpr int producers = 4;
    constexpr int tasksEach = 50;
    std::atomic<int> scriptRuns{0};
    std::atomic<int> replies{0};
    std::atomic<int> misplaced{0};
    const auto reply = [&] {
        misplaced += runtime.isNativeThread() ? 0 : 1;
        ++replies;
    };
    const auto scriptTask = [&](Scripting& self) {
        // Failures are only counted here and checked at the end on the test thread, once the
        // producers have been joined.
        misplaced += self.isScriptThread() ? 0 : 1;
        ++scriptRuns;
        self.enqueueMainThreadTask(reply);
    };
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&] {
            for (int i = 0; i < tasksEach; ++i) {
                runtime.enqueueScriptThreadTask(scriptTask, "test.producer");
            }
        });
    }
    // The reply is the last step of the trip, so 200 replies also mean that the script tasks have
    // run and no longer need the locals they refer to.
    EXPECT_TRUE(waitFor([&] { return replies == producers * tasksEach; }));
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(scriptRuns, producers * tasksEach);
    EXPECT_EQ(misplaced, 0);
}

} // namespace
