/*
 * Checks how work handed to the scripting runtime settles its promise: with a value, with an error
 * text, or with a refusal or cancellation once the runtime's gate has closed. The parameterized
 * suite sends the same works through three queues, both for an existing id and through the member
 * that creates the promise; further tests cover argument checks, deferred work and the three-stage
 * resource task. A test enqueues, lets runUntilIdle drain the queues, then reads the outcome as
 * text such as "resolved:4" under the name it tracked. The fixture sets the test thread's scopes
 * to a marker beforehand, so a test can see when the runtime's own scopes are in force.
 */
#include "PromiseOutcomeFixture.h"
#include "app/ThreadScopes.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vorel::AsyncResult;
using Vorel::Scripting;
using Vorel::Testing::PromiseOutcomeFixture;

using namespace std::string_literals;

// The what() text differs between standard libraries, so the expected rejection is taken from a
// real exception instead of a literal.
const std::string badFunctionCallText = std::bad_function_call().what();

// What a work saw while it ran.
struct Probe {
    // Copies of one probed work share the same Probe, so a work that was enqueued twice counts to
    // 2 here.
    int runs = 0;
    // Both scope fields are overwritten by each run and so describe the latest one only.
    void* renderableScope = nullptr;
    void* uiProviderScope = nullptr;
};

// Wraps a work so that each run is recorded before the work itself is called; a work that throws
// is therefore counted too. The wrapper holds the probe by reference, so the probe must outlive
// the queued work: the tests call runUntilIdle before their probe leaves its scope.
Scripting::Work probed(Probe& probe, Scripting::Work work) {
    return [&probe, work = std::move(work)] {
        ++probe.runs;
        probe.renderableScope = Vorel::threadScopes().renderable;
        probe.uiProviderScope = Vorel::threadScopes().uiProvider;
        return work();
    };
}

// Throws something that is not a std::exception. There is no what() to report, so the runtime has
// to fall back to a fixed text.
AsyncResult throwsInteger() {
    throw 42;
}

// The test thread runs every work; its scopes start out naming something
// else than the runtime, so that both setting and restoring them show.
class AsyncTasks : public PromiseOutcomeFixture {
protected:
    AsyncTasks() { setTestThreadScopes(&outsideScope); }
    // The thread's scopes outlive the fixture. Left as they are, they would point to a destroyed
    // member when the next test starts.
    ~AsyncTasks() override { setTestThreadScopes(nullptr); }

    static void setTestThreadScopes(void* scope) { Vorel::threadScopes() = {scope, scope}; }

    // Call this after the queues were drained: it fails if a run left the runtime's scopes, or
    // null, behind.
    void expectScopesOutsideTheRuntime() {
        EXPECT_EQ(Vorel::threadScopes().renderable, &outsideScope);
        EXPECT_EQ(Vorel::threadScopes().uiProvider, &outsideScope);
    }

    // Only the address matters, as a marker that cannot equal &runtime; the value is not read.
    int outsideScope = 0;
};

// ---- the members for an existing id, and the members that create the promise ----

struct QueueKind {
    // Also becomes the last part of the test name, so it must be unique and consist of letters and
    // digits.
    const char* name;
    // Enqueues for a promise that already exists under the given id. A completion that is not
    // empty settles that promise itself.
    std::function<void(Scripting&, uint64_t, Scripting::Work, Scripting::Converter,
                       Scripting::Completion)>
        enqueueFor;
    // Creates the promise and returns it, so the caller tracks a value instead of an id.
    std::function<qjs::Value(Scripting&, Scripting::Work, Scripting::Converter)> enqueueNew;
    // Expected when the request is made after the gate closed.
    const char* rejectedText;
    // Expected when the request was already queued as the gate closed. It differs from
    // rejectedText by one word, which lets the tests tell the two situations apart.
    const char* cancelledText;
    // Expected when a work throws something other than a std::exception.
    const char* nonStandardText;

    // GoogleTest finds this by argument-dependent lookup; without it a failing parameter would be
    // printed as raw bytes.
    friend void PrintTo(const QueueKind& kind, std::ostream* out) { *out << kind.name; }
};

// The lambdas give three differently named pairs of members one common shape. The first two queues
// share their texts, while the presentation queue has its own.
const QueueKind queueKinds[] = {
    {"MainThread",
     [](Scripting& runtime, uint64_t id, Scripting::Work work, Scripting::Converter converter,
        Scripting::Completion completion) {
         runtime.enqueueAsyncFor(id, std::move(work), std::move(converter), std::move(completion));
     },
     [](Scripting& runtime, Scripting::Work work, Scripting::Converter converter) {
         return runtime.enqueueAsyncTask(std::move(work), std::move(converter));
     },
     "Native request rejected: runtime is closing", "Native request cancelled: runtime is closing",
     "Native exception"},
    {"PostSync",
     [](Scripting& runtime, uint64_t id, Scripting::Work work, Scripting::Converter converter,
        Scripting::Completion completion) {
         runtime.enqueueAsyncForPostSync(id, std::move(work), std::move(converter),
                                         std::move(completion));
     },
     [](Scripting& runtime, Scripting::Work work, Scripting::Converter converter) {
         return runtime.enqueueAsyncTaskPostSync(std::move(work), std::move(converter));
     },
     "Native request rejected: runtime is closing", "Native request cancelled: runtime is closing",
     "Native exception"},
    {"Presentation",
     [](Scripting& runtime, uint64_t id, Scripting::Work work, Scripting::Converter converter,
        Scripting::Completion completion) {
         runtime.enqueueAsyncForProcess(id, std::move(work), std::move(converter),
                                        std::move(completion));
     },
     [](Scripting& runtime, Scripting::Work work, Scripting::Converter converter) {
         return runtime.enqueueAsyncProcessTask(std::move(work), std::move(converter));
     },
     "Presentation request rejected: runtime is closing",
     "Presentation request cancelled: runtime is closing", "Native presentation exception"},
};

// Each test body runs once per entry of queueKinds, and GetParam() returns the current entry. The
// two helpers belong together: one tracks the promises as forId and created, the other compares
// both with the same text.
class AsyncQueueKind : public AsyncTasks, public ::testing::WithParamInterface<QueueKind> {
protected:
    // Both ways into the queue: for an id created here, and through the
    // member that creates the promise itself.
    void enqueueBothWays(const Scripting::Work& work, const Scripting::Converter& converter = {}) {
        // Work and converter are copied into each of the two requests, so a probed work runs twice
        // per call. The empty completion leaves the settling to the runtime.
        GetParam().enqueueFor(runtime, createTracked("forId"), work, converter, {});
        track("created", GetParam().enqueueNew(runtime, work, converter));
    }

    void expectBothOutcomes(const std::string& expected) {
        EXPECT_EQ(outcome("forId"), expected);
        EXPECT_EQ(outcome("created"), expected);
    }
};

TEST_P(AsyncQueueKind, WorkRunsLaterOnTheMainThreadAndSettlesThePromise) {
    struct Case {
        const char* name;
        Scripting::Work work;
        // When empty, the runtime converts the value itself: int32_t 4 arrives as "resolved:4".
        Scripting::Converter converter;
        std::string expected; // empty: rejected with the queue's non-standard text
    };
    // Reports which alternative the result holds, so "built:0" proves that the converter is called
    // even for a success without a value. The failure case that also passes it expects no "built:"
    // text, because a failed result is not settled through the converter.
    const Scripting::Converter describeValue = [](Scripting& owner, const AsyncResult& result) {
        return qjs::newString(owner.contextHandle(),
                              "built:" + std::to_string(result.value.index()));
    };
    const Case cases[] = {
        {"no value", [] { return AsyncResult::success(); }, {}, "resolved:undefined"},
        {"no value, converter", [] { return AsyncResult::success(); }, describeValue,
         "resolved:built:0"},
        {"value", [] { return AsyncResult::success(int32_t{4}); }, {}, "resolved:4"},
        {"failure without text", [] { return AsyncResult::failure(""); }, describeValue,
         "rejected:Async operation failed"},
        {"failure", [] { return AsyncResult::failure("no device"); }, {}, "rejected:no device"},
        {"standard exception",
         []() -> AsyncResult { throw std::runtime_error("lost"); },
         {},
         "rejected:lost"},
        {"non-standard exception", throwsInteger, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe per case keeps the counts from adding up across the rounds.
        Probe probe;
        enqueueBothWays(probed(probe, c.work), c.converter);
        // Nothing may run before the drain, so a script gets its promise back before the work has
        // any effect.
        EXPECT_EQ(probe.runs, 0) << "the work never runs inline";
        runUntilIdle();
        EXPECT_EQ(probe.runs, 2);
        // The text for a thrown integer depends on the queue; for Presentation this builds
        // "rejected:Native presentation exception".
        expectBothOutcomes(c.expected.empty() ? "rejected:"s + GetParam().nonStandardText
                                              : c.expected);
    }
}

TEST_P(AsyncQueueKind, WorkRunsWithTheRuntimesScopesWhichAreRestoredAfterwards) {
    // The second work leaves by an exception, which shows that the scopes are restored on that
    // path as well as after a normal return.
    for (const Scripting::Work& work :
         {Scripting::Work([] { return AsyncResult::success(); }), Scripting::Work(throwsInteger)}) {
        Probe probe;
        enqueueBothWays(probed(probe, work));
        runUntilIdle();
        EXPECT_EQ(probe.renderableScope, &runtime);
        EXPECT_EQ(probe.uiProviderScope, &runtime);
        expectScopesOutsideTheRuntime();
    }
}

// The promise must still be settled although the work is dropped, or a script awaiting it would
// stay pending.
TEST_P(AsyncQueueKind, RequestMadeAfterTheGateClosedFailsWithoutRunningItsWork) {
    runtime.closeProcessThreadTasks();
    Probe probe;
    enqueueBothWays(probed(probe, [] { return AsyncResult::success(); }));
    runUntilIdle();
    EXPECT_EQ(probe.runs, 0);
    expectBothOutcomes("rejected:"s + GetParam().rejectedText);
}

// Makes the same calls as the test before it, but closes the gate after enqueueing. This order
// alone decides between cancelledText and rejectedText.
TEST_P(AsyncQueueKind, QueuedRequestFailsWhenTheGateClosesBeforeItRuns) {
    Probe probe;
    enqueueBothWays(probed(probe, [] { return AsyncResult::success(); }));
    runtime.closeProcessThreadTasks();
    runUntilIdle();
    EXPECT_EQ(probe.runs, 0);
    expectBothOutcomes("rejected:"s + GetParam().cancelledText);
}

// With a completion callback the runtime neither converts nor settles. The callback receives
// failed results too, and here it turns the failure "first" into a resolved promise.
TEST_P(AsyncQueueKind, CompletionCallbackTakesOverTheSettling) {
    const uint64_t id = createTracked("stepped");
    // Throws when called, so that a converter used by mistake would change the outcome.
    const Scripting::Converter unused = [](Scripting&, const AsyncResult&) -> qjs::Value {
        throw std::logic_error("the converter is not used with a completion callback");
    };
    const Scripting::Completion completion = [](Scripting& owner, uint64_t promiseId,
                                                const AsyncResult& result) {
        // The callback settles by id, so the id in the text also shows that it was given the one
        // passed to enqueueFor.
        owner.resolvePendingPromise(
            promiseId,
            qjs::newString(owner.contextHandle(),
                           "step of " + std::to_string(promiseId) + ": " + result.error));
    };
    GetParam().enqueueFor(
        runtime, id, [] { return AsyncResult::failure("first"); }, unused, completion);
    runUntilIdle();
    EXPECT_EQ(outcome("stepped"), "resolved:step of " + std::to_string(id) + ": first");
}

INSTANTIATE_TEST_SUITE_P(EveryQueue, AsyncQueueKind, ::testing::ValuesIn(queueKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- argument checks ----

TEST_F(AsyncTasks, ArgumentChecksThrowATypeErrorToTheCallingScript) {
    // The requests are made from inside a script function, so the C++ error has to arrive as a
    // TypeError that the script can catch.
    struct Case {
        const char* name;
        std::function<void(Scripting&)> request;
        const char* expected;
    };
    const Scripting::Work work = [] { return AsyncResult::success(); };
    // Where both work and id are missing, the expected text shows that the callable check comes
    // first. The creating members report the name of the matching member for an existing id.
    const Case cases[] = {
        {"main thread, no work and no id",
         [](Scripting& owner) { owner.enqueueAsyncFor(0, {}, {}, {}); },
         "TypeError:enqueueAsyncFor requires a callable"},
        {"main thread, no id", [&](Scripting& owner) { owner.enqueueAsyncFor(0, work, {}, {}); },
         "TypeError:enqueueAsyncFor requires a correlation id"},
        {"post-sync, no work and no id",
         [](Scripting& owner) { owner.enqueueAsyncForPostSync(0, {}, {}, {}); },
         "TypeError:enqueueAsyncForPostSync requires a callable"},
        {"post-sync, no id",
         [&](Scripting& owner) { owner.enqueueAsyncForPostSync(0, work, {}, {}); },
         "TypeError:enqueueAsyncForPostSync requires a correlation id"},
        {"creating member, main thread", [](Scripting& owner) { owner.enqueueAsyncTask({}); },
         "TypeError:enqueueAsyncFor requires a callable"},
        {"creating member, post-sync", [](Scripting& owner) { owner.enqueueAsyncTaskPostSync({}); },
         "TypeError:enqueueAsyncForPostSync requires a callable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round replaces the global request function. Its lambda refers to the current case,
        // so it may be called only within this round.
        runtime.context().global().setProperty(
            "request", qjs::newFunction(context(), "request", [&] { c.request(runtime); }));
        // The script's last value is the result: "no error", or a prefix for the error's type
        // followed by its message.
        EXPECT_EQ(eval("try { request(); 'no error' } catch (e) {"
                       " (e instanceof TypeError ? 'TypeError:' : 'other:') + e.message }"),
                  c.expected);
        // Each call returns a count of what it processed, so a sum of 0 shows that all three
        // queues were empty.
        EXPECT_EQ(runtime.processMainThreadTasks(0, nullptr) +
                      runtime.processMainThreadPostSyncTasks(0, nullptr) +
                      runtime.processPromiseCompletions(0),
                  0u)
            << "nothing was queued";
    }
}

// This queue does not check the work when the request is made. Calling the empty work later throws
// std::bad_function_call, whose text becomes the rejection.
TEST_F(AsyncTasks, PresentationRequestAcceptsAnEmptyWorkAndFailsWhenItRuns) {
    runtime.enqueueAsyncForProcess(createTracked("forId"), {}, {}, {});
    track("created", runtime.enqueueAsyncProcessTask({}, {}));
    runUntilIdle();
    EXPECT_EQ(outcome("forId"), "rejected:" + badFunctionCallText);
    EXPECT_EQ(outcome("created"), "rejected:" + badFunctionCallText);
}

// ---- the resource task ----

TEST_F(AsyncTasks, DeferredWorkSettlesOnceFromAnyThreadAndClosingRefusesOrDropsIt) {
    // Holds the settle function after the deferred work has returned. The promise stays pending
    // until someone calls it, however often the queues are drained.
    std::function<void(AsyncResult)> kept;
    track("later", runtime.enqueueDeferredAsyncTask([&](auto settle) { kept = std::move(settle); }));
    runUntilIdle();
    EXPECT_EQ(outcome("later"), "pending");
    // The first call wins, so the later failure "again" leaves "resolved:done" untouched. The join
    // makes sure both calls were made before the queues are drained.
    std::thread([&] {
        kept(AsyncResult::success("done"s));
        kept(AsyncResult::failure("again"));
    }).join();
    // An exception thrown before settle is called rejects the promise with the exception's text.
    track("thrown",
          runtime.enqueueDeferredAsyncTask([](auto) { throw std::runtime_error("at start"); }));
    runUntilIdle();
    EXPECT_EQ(outcome("later"), "resolved:done");
    EXPECT_EQ(outcome("thrown"), "rejected:at start");

    // Answers as soon as it is started, so a request that got through would show "resolved:true".
    const auto answering = [](auto settle) { settle(AsyncResult::success(true)); };
    track("queued", runtime.enqueueDeferredAsyncTask(answering));
    // Stands between the two requests on purpose: the one queued before it is cancelled, the one
    // made after it is rejected.
    runtime.closeProcessThreadTasks();
    track("refused", runtime.enqueueDeferredAsyncTask(answering));
    runUntilIdle();
    EXPECT_EQ(outcome("queued"), "rejected:Native request cancelled: runtime is closing");
    EXPECT_EQ(outcome("refused"), "rejected:Native request rejected: runtime is closing");
}

// Empty means that the stage has no callable at all, unlike a stage that runs and then fails or
// throws.
enum class Stage { Succeeds, Fails, ThrowsInteger, Empty };

// Builds resource tasks from three recording stages. The works write to ran and scopes through the
// fixture, so one pair of fields shows the whole sequence.
class AsyncResourceTask : public AsyncTasks {
protected:
    // A work for the named stage that behaves as asked and records the run.
    Scripting::Work stageWork(const std::string& stage, Stage behaviour, int32_t value = 0) {
        // Returns before the recording lambda is made, so an empty stage leaves no trace in ran:
        // "second empty" expects just "first".
        if (behaviour == Stage::Empty) {
            return {};
        }
        return [this, stage, behaviour, value] {
            // Recorded before the stage can throw, so a throwing stage is listed too. The comma is
            // added only after an earlier entry, giving "first" and then "first,second".
            ran += (ran.empty() ? "" : ",") + stage;
            // Adds two entries per stage, renderable before uiProvider.
            scopes.push_back(Vorel::threadScopes().renderable);
            scopes.push_back(Vorel::threadScopes().uiProvider);
            if (behaviour == Stage::ThrowsInteger) {
                throw 1;
            }
            return behaviour == Stage::Fails ? AsyncResult::failure(stage + " failed")
                                             : AsyncResult::success(value);
        };
    }

    // The stages return different numbers, so the result tells which one it came from: the third
    // gives 2 * 21 = 42, while the first would give 14 and the second 16.
    qjs::Value enqueue(Stage first, Stage second, Stage third) {
        const Scripting::Converter doubled = [](Scripting& owner, const AsyncResult& result) {
            // std::get throws unless the result holds an int32_t, which the successes built by
            // stageWork do.
            return qjs::Value(
                owner.contextHandle(),
                JS_NewInt32(owner.contextHandle(), 2 * std::get<int32_t>(result.value)));
        };
        return runtime.enqueueAsyncResourceTask(stageWork("first", first, 7),
                                                stageWork("second", second, 8),
                                                stageWork("third", third, 21), doubled);
    }

    std::string ran;
    std::vector<void*> scopes;
};

// A stage that fails, throws or is empty ends the task: its error becomes the rejection and the
// later stages do not run.
TEST_F(AsyncResourceTask, SettlesFromTheFirstFailingStageOrFromTheThird) {
    struct Case {
        const char* name;
        Stage first;
        Stage second;
        Stage third;
        std::string expected;
        const char* ran;
    };
    // The same text is expected whichever of the three stages throws the integer.
    const std::string nonStandard = "rejected:Native resource operation failed";
    const Case cases[] = {
        {"all succeed", Stage::Succeeds, Stage::Succeeds, Stage::Succeeds, "resolved:42",
         "first,second,third"},
        {"first fails", Stage::Fails, Stage::Succeeds, Stage::Succeeds, "rejected:first failed",
         "first"},
        {"first throws", Stage::ThrowsInteger, Stage::Succeeds, Stage::Succeeds, nonStandard,
         "first"},
        {"first empty", Stage::Empty, Stage::Succeeds, Stage::Succeeds,
         "rejected:" + badFunctionCallText, ""},
        {"second fails", Stage::Succeeds, Stage::Fails, Stage::Succeeds, "rejected:second failed",
         "first,second"},
        {"second throws", Stage::Succeeds, Stage::ThrowsInteger, Stage::Succeeds, nonStandard,
         "first,second"},
        {"second empty", Stage::Succeeds, Stage::Empty, Stage::Succeeds,
         "rejected:" + badFunctionCallText, "first"},
        {"third fails", Stage::Succeeds, Stage::Succeeds, Stage::Fails, "rejected:third failed",
         "first,second,third"},
        {"third throws", Stage::Succeeds, Stage::Succeeds, Stage::ThrowsInteger, nonStandard,
         "first,second,third"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the record of the previous round has to go.
        ran.clear();
        track("resource", enqueue(c.first, c.second, c.third));
        runUntilIdle();
        EXPECT_EQ(outcome("resource"), c.expected);
        EXPECT_EQ(ran, c.ran);
        // The outcome text alone would not reveal a promise that was settled twice.
        EXPECT_EQ(eval("outcomes.resource.count"), "1");
    }
}

TEST_F(AsyncResourceTask, OnlyTheSecondStageRunsWithTheRuntimesScopes) {
    enqueue(Stage::Succeeds, Stage::Succeeds, Stage::Succeeds);
    runUntilIdle();
    void* const outside = &outsideScope;
    // Two entries per stage make six: the pairs of the first and third stage hold the marker, the
    // middle pair the runtime.
    EXPECT_EQ(scopes, (std::vector<void*>{outside, outside, &runtime, &runtime, outside, outside}));
    expectScopesOutsideTheRuntime();
}

TEST_F(AsyncResourceTask, ClosingTheGateCancelsTheStageNotYetReached) {
    struct Case {
        const char* name;
        // Also the number of stageDrains entries that run before the close, so it must not exceed
        // that array's two entries.
        int stagesBeforeClosing;
        const char* expected;
        const char* ran;
    };
    // The wording tells the two situations apart: "Resource request" for a task made after the
    // close, "Resource operation" for one that is already under way.
    const Case cases[] = {
        {"made after the close", 0, "rejected:Resource request cancelled: runtime is closing", ""},
        {"second stage queued", 1, "rejected:Resource operation cancelled: runtime is closing",
         "first"},
        {"third stage queued", 2, "rejected:Resource operation cancelled: runtime is closing",
         "first,second"},
    };
    // The stages' queues in order: main thread, presentation, main thread.
    const std::function<uint64_t(Scripting&)> stageDrains[] = {
        [](Scripting& owner) { return owner.processMainThreadTasks(0, nullptr); },
        [](Scripting& owner) { return owner.processProcessThreadTasks(0, nullptr); },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round closed the gate, and the next one needs a runtime that accepts work
        // again.
        restartEngine();
        ran.clear();
        if (c.stagesBeforeClosing == 0) {
            runtime.closeProcessThreadTasks();
        }
        track("resource", enqueue(Stage::Succeeds, Stage::Succeeds, Stage::Succeeds));
        for (int stage = 0; stage < c.stagesBeforeClosing; ++stage) {
            // A count of 1 shows that only the current stage was waiting; the next one is queued
            // after it has succeeded.
            EXPECT_EQ(stageDrains[stage](runtime), 1u);
        }
        // In the first case the gate is already closed here, so closing twice must not change the
        // outcome.
        runtime.closeProcessThreadTasks();
        runUntilIdle();
        EXPECT_EQ(outcome("resource"), c.expected);
        EXPECT_EQ(ran, c.ran);
    }
}

} // namespace
