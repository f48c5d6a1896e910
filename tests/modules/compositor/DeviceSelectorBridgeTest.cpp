/*
 * Runs device selectors written in script through the bridge and checks two results for each: what
 * the native completion was handed and how the script's promise settled. The ask() helper starts a
 * request, drain() carries the answer through promise jobs and main-side queues, and
 * advanceScriptClock() moves the time that the timeout depends on. The tests cover answers,
 * errors, timeout, cancelling and a closing runtime. A shared counter shows whether the bridge
 * still holds a completion.
 */
#include "modules/compositor/DeviceSelectorBridge.h"

#include "scripting/PromiseOutcomeFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Selectors asked through the bridge on a runtime driven by the test thread,
// with a completion that records what it was handed.
class DeviceSelectorBridgeTest : public Vorel::Testing::PromiseOutcomeFixture {
protected:
    void ask(const std::string& selector, const std::string& name = "selection") {
        const qjs::Value function = runtime.context().eval("(" + selector + ")", "<test>");
        // The promise is tracked under a name, by which outcome() later tells how it settled. The
        // object passed along is empty, as no selector here looks at its argument.
        track(name, Vorel::invokeVulkanDeviceSelector(runtime, function,
                                                      runtime.context().newObject(),
                                                      recordingCompletion()));
    }
    Vorel::DeviceSelectorCompletion recordingCompletion() {
        // The lambda captures its own copy of the shared pointer, so the use count stays above 1
        // for as long as some copy of the completion exists.
        return [this, alive = alive](const std::optional<std::string>& id,
                                     const std::string& error) {
            calls.push_back(id ? "id:" + *id : "error:" + error);
            // The choice depends on whether there is an id, not on its text, so an empty id is
            // still a success.
            return id ? Vorel::AsyncResult::success(*id) : Vorel::AsyncResult::failure(error);
        };
    }
    // Promise jobs first: a selector's answer reaches the bridge in one.
    void drain() {
        uint64_t handled = 0;
        // Handling a completion can queue further jobs, and those can queue further completions,
        // so the loop goes on until a pass handles nothing.
        do {
            runtime.processPendingJobsOnly();
            handled = Vorel::Testing::pumpMainSideQueues(runtime) +
                      runtime.processPromiseCompletions(0);
        } while (handled > 0);
        runtime.processPendingJobsOnly();
    }
    // The time is passed on as it is and not added to earlier calls: 2500 followed by 5000 means
    // the clock stands at 5000. It is set before the timers are processed, and the drain then
    // delivers whatever they caused.
    void advanceScriptClock(double ms) {
        runtime.updateScriptTimeMs(ms);
        runtime.processTimers(ms);
        drain();
    }

    Lines calls;
    // Held by every completion: shows when the bridge let go of them.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// One selector with the line the completion should record and the state its promise should end in.
struct AnswerCase {
    const char* selector;
    const char* handed;
    const char* outcome;
};

TEST_F(DeviceSelectorBridgeTest, EachAnswerBecomesOneOutcomeForTheCompletion) {
    // Only a primitive string is accepted, the empty one included; a String object is refused like
    // a number. A rejection reason is put into the message as text, and one whose toString throws
    // becomes "unknown error".
    const AnswerCase cases[] = {
        {"() => 'gpu-1'", "id:gpu-1", "resolved:gpu-1"},
        {"() => Promise.resolve('gpu-2')", "id:gpu-2", "resolved:gpu-2"},
        {"() => ''", "id:", "resolved:"},
        {"() => 42", "error:deviceSelector must return a device candidate id string",
         "rejected:deviceSelector must return a device candidate id string"},
        {"() => new String('gpu-1')",
         "error:deviceSelector must return a device candidate id string",
         "rejected:deviceSelector must return a device candidate id string"},
        {"() => {}", "error:deviceSelector must return a device candidate id string",
         "rejected:deviceSelector must return a device candidate id string"},
        {"() => { throw new Error('boom'); }", "error:deviceSelector rejected: Error: boom",
         "rejected:deviceSelector rejected: Error: boom"},
        {"() => Promise.reject()", "error:deviceSelector rejected: undefined",
         "rejected:deviceSelector rejected: undefined"},
        {"() => Promise.reject({toString() { throw 1; }})",
         "error:deviceSelector rejected: unknown error",
         "rejected:deviceSelector rejected: unknown error"},
        {"5", "error:deviceSelector must be a function",
         "rejected:deviceSelector must be a function"},
    };
    for (const AnswerCase& answer : cases) {
        SCOPED_TRACE(answer.selector);
        // Without this the lines of earlier cases would remain, and the comparison with a one-line
        // list, which also proves that the completion ran just once, would fail.
        calls.clear();
        ask(answer.selector);
        drain();
        EXPECT_EQ(calls, Lines{answer.handed});
        EXPECT_EQ(outcome("selection"), answer.outcome);
    }
    // Only the fixture's own pointer is left, so no completion of the cases above is still held.
    EXPECT_EQ(alive.use_count(), 1);
}

// Measured on the script clock, which the test moves.
TEST_F(DeviceSelectorBridgeTest, ASilentSelectorTimesOutAndALateAnswerIsIgnored) {
    // The resolve function is kept in a global so that the test can answer after the deadline.
    ask("() => new Promise((resolve) => { globalThis.late = resolve; })");
    drain();
    advanceScriptClock(2500);
    EXPECT_TRUE(calls.empty());
    advanceScriptClock(5000);
    EXPECT_EQ(calls, Lines{"error:deviceSelector timed out after 5000ms"});
    // The promise was already rejected by the timeout, so this answer must neither call the
    // completion again nor change the outcome.
    eval("late('gpu-1')");
    drain();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(outcome("selection"), "rejected:deviceSelector timed out after 5000ms");
}

TEST_F(DeviceSelectorBridgeTest, AnAnswerClearsTheTimer) {
    ask("() => 'gpu-1'");
    drain();
    // This is past the 5000ms limit, so a timer that was still armed would have added a second
    // line.
    advanceScriptClock(6000);
    EXPECT_EQ(calls, Lines{"id:gpu-1"});
}

TEST_F(DeviceSelectorBridgeTest, CancellingHandsTheShutdownErrorAndLeavesThePromise) {
    ask("() => new Promise((resolve) => { globalThis.late = resolve; })");
    drain();
    // The completion runs inside this call, since its line is checked without a drain in between.
    Vorel::cancelVulkanDeviceSelectors(runtime);
    EXPECT_EQ(calls, Lines{"error:deviceSelector cancelled during shutdown"});
    EXPECT_EQ(alive.use_count(), 1);
    // Neither a late answer nor the passing of the deadline may wake the cancelled request: the
    // completion stays at one call and the promise stays pending.
    eval("late('gpu-1')");
    advanceScriptClock(6000);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(outcome("selection"), "pending");
}

// The owner of the completion releases what it holds when the runtime ends
// the request without running it.
TEST_F(DeviceSelectorBridgeTest, ACompletionTheRuntimeCannotRunIsReleasedUncalled) {
    ask("() => new Promise((resolve) => { globalThis.late = resolve; })");
    drain();
    // The tasks are closed while the selector is still undecided, so its answer arrives when the
    // completion can no longer be run. The promise then rejects with the runtime's own text
    // instead of the completion's result.
    runtime.closeProcessThreadTasks();
    eval("late('gpu-1')");
    drain();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(alive.use_count(), 1);
    EXPECT_EQ(outcome("selection"), "rejected:Presentation request rejected: runtime is closing");
}

} // namespace
