#pragma once

// A runtime whose engine lives on the test thread: the test thread is its
// main, native and script thread at once and drives every queue by hand, so
// each step of a promise's way can be taken (or held back) deliberately.
// Scripts record how tracked promises settle; tests read that back.

#include "RuntimeFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace Vorel::Testing {

inline constexpr const char* promiseOutcomeRecorder = R"(
globalThis.outcomes = {};
globalThis.track = (name, promise) => {
    outcomes[name] = { state: 'pending', count: 0 };
    const settle = (state, key) => (result) => {
        const count = outcomes[name].count + 1;
        outcomes[name] = { state, count, [key]: result };
    };
    promise.then(settle('resolved', 'value'), settle('rejected', 'reason'));
};
globalThis.describeOutcome = (name) => {
    const outcome = outcomes[name];
    if (outcome.state === 'resolved') return 'resolved:' + String(outcome.value);
    if (outcome.state === 'rejected') {
        const reason = outcome.reason;
        return 'rejected:' + (reason instanceof Error ? reason.message : String(reason));
    }
    return 'pending';
};
)";

class PromiseOutcomeFixture : public ::testing::Test {
protected:
    PromiseOutcomeFixture() { startEngine(); }

    // A new runtime state, as after a script restart.
    void restartEngine() {
        runtime.clearState();
        startEngine();
    }

    std::string eval(const std::string& code) { return evaluateHere(runtime, code); }

    JSContext* context() const { return runtime.contextHandle(); }

    // Records how the promise settles under `name`.
    void track(const std::string& name, const qjs::Value& promise) {
        runtime.context().global().setProperty("trackedPromise", promise);
        eval("track('" + name + "', trackedPromise); delete globalThis.trackedPromise;");
    }

    uint64_t createTracked(const std::string& name) {
        uint64_t id = 0;
        track(name, runtime.createPendingPromise(&id));
        return id;
    }

    // Runs the promise reactions, then reads the outcome: "pending",
    // "resolved:" + String(value) or "rejected:" + the reason's message.
    std::string outcome(const std::string& name) {
        runtime.processPendingJobsOnly();
        return eval("describeOutcome('" + name + "')");
    }

    // Evaluates `predicate` (script code reading `outcomes`) after the reactions ran.
    bool holds(const std::string& predicate) {
        runtime.processPendingJobsOnly();
        return eval("!!(" + predicate + ")") == "true";
    }

    // Runs every queue, completions and reactions until nothing is left to do.
    void runUntilIdle() {
        uint64_t handled = 0;
        do {
            handled = pumpMainSideQueues(runtime);
            handled += runtime.processPromiseCompletions(0);
            runtime.processPendingJobsOnly();
        } while (handled > 0);
    }

    // Declared first so that it still captures while the runtime shuts down.
    LogCapture log;
    Scripting runtime;

private:
    void startEngine() {
        runtime.initializeRuntime();
        runtime.openProcessThreadTasks();
        eval(promiseOutcomeRecorder);
    }
};

} // namespace Vorel::Testing
