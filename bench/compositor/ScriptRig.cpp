/*
 * Runs a script runtime and the harness's window loop in turn on the calling thread. The
 * constructor loads the modules and puts them on the global object, where the code given to eval()
 * finds them. settle() starts a promise and has runUntil() alternate window passes with pump()
 * until a script global shows the outcome.
 */
#include "bench/compositor/ScriptRig.h"

#include "bench/compositor/BenchHarness.h"
#include "modules/compositor/CompositorModule.h"

#include <chrono>
#include <stdexcept>

namespace TeskBench {

namespace {

constexpr auto patience = std::chrono::seconds(30);

} // namespace

ScriptRig::ScriptRig(BenchHarness& harness, const Modules& moreModules)
    : harness_(harness) {
    runtime_.initializeRuntime();
    runtime_.openProcessThreadTasks();
    runtime_.eventsModule();
    Module::Compositor(runtime_, harness.compositor, harness.registry);
    runtime_.context().eval("import * as C from 'Tesk/Compositor';"
                            "import { on } from 'Vorel/Event';"
                            "globalThis.C = C; globalThis.on = on;",
                            "<bench>", JS_EVAL_TYPE_MODULE);
    // Further modules come after C and on, so their setup can already use both globals.
    if (moreModules) {
        moreModules(runtime_);
    }
    runtime_.processPendingJobsOnly();
}

ScriptRig::~ScriptRig() {
    runtime_.clearState();
    // The callbacks and the resize hook name this runtime.
    tesk_set_compositor_callbacks(nullptr);
    harness_.compositor.setWindowResizedHook({});
}

std::string ScriptRig::eval(const std::string& code) {
    try {
        return runtime_.context().eval(code, "<bench>").toString();
    } catch (const qjs::exception& thrown) {
        // JS_GetException takes the pending exception out of the context, which leaves the context
        // usable for the next eval().
        const qjs::Value exception(thrown.context(), JS_GetException(thrown.context()));
        throw std::runtime_error(exception.toString());
    }
}

std::string ScriptRig::settle(const std::string& expression) {
    // The outcome sits in one global, so only one promise can be settled at a time.
    eval("globalThis.settled = 'pending'; (" + expression +
         ").then((value) => { settled = String(value); },"
         " (reason) => { settled = 'rejected: ' + reason.message; });");
    std::string outcome = "pending";
    runUntil([&] {
        outcome = eval("settled");
        return outcome != "pending";
    });
    return outcome;
}

// done() is first asked after a full pass and pump, even if it already holds on entry.
bool ScriptRig::runUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + patience;
    while (Clock::now() < deadline) {
        harness_.pass(0.0);
        pump();
        if (done()) {
            return true;
        }
    }
    return false;
}

void ScriptRig::pump() {
    runtime_.processProcessThreadTasks(0, nullptr);
    runtime_.processMainThreadTasks(0, nullptr);
    runtime_.processMainThreadPostSyncTasks(0, nullptr);
    runtime_.processPromiseCompletions(0);
    // Jobs run here for the reactions to the completions above, and again below for what the
    // script-thread tasks queue.
    runtime_.processPendingJobsOnly();
    runtime_.processScriptThreadTasks(0);
    runtime_.processPendingJobsOnly();
}

} // namespace TeskBench
