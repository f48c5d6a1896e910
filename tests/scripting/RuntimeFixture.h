#pragma once

// Shared helpers for tests that run a script runtime on its own thread: the
// test thread constructs the runtime and starts the thread, so it is the main
// and native thread and pumps the main-side queues while it waits.

#include "app/Logger.h"
#include "scripting/Scripting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace Vorel::Testing {

// Far beyond what any working test needs; only a broken one ever reaches it.
inline constexpr auto generousWaitBound = std::chrono::seconds(30);

// Runs every queued main-side task once, in the main loop's order; the
// presentation queue only on the main thread. Returns how many tasks ran.
inline uint64_t pumpMainSideQueues(Scripting& runtime) {
    uint64_t ran = 0;
    if (runtime.isMainThread()) {
        ran += runtime.processProcessThreadTasks(0, nullptr);
    }
    ran += runtime.processMainThreadTasks(0, nullptr);
    ran += runtime.processMainThreadPostSyncTasks(0, nullptr);
    return ran;
}

// Pumps the main-side queues until the predicate holds; false when the bound passed first.
inline bool waitUntil(Scripting& runtime, const std::function<bool()>& predicate) {
    const auto deadline = std::chrono::steady_clock::now() + generousWaitBound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pumpMainSideQueues(runtime);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Runs the callable on the script thread as a queued task and returns its
// result; whatever it throws is thrown here again.
template <typename Function>
auto runOnScriptThread(Scripting& runtime, Function function)
    -> std::invoke_result_t<Function&, Scripting&> {
    using Result = std::invoke_result_t<Function&, Scripting&>;
    auto task = std::make_shared<std::packaged_task<Result(Scripting&)>>(std::move(function));
    auto future = task->get_future();
    runtime.enqueueScriptThreadTask([task](Scripting& owner) { (*task)(owner); }, "test.run", true);
    const bool done = waitUntil(runtime, [&] {
        return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    if (!done) {
        throw std::runtime_error("The script thread did not run the task");
    }
    return future.get();
}

// Takes the pending script exception of the context as text.
inline std::string takeExceptionText(JSContext* ctx) {
    const qjs::Value exception(ctx, JS_GetException(ctx));
    try {
        return exception.toString();
    } catch (const qjs::exception&) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return "(exception without text)";
    }
}

// Evaluates global code on the calling thread, which must be the script
// thread; returns the completion value as text. A script exception becomes a
// std::runtime_error with the exception's text.
inline std::string evaluateHere(Scripting& runtime, const std::string& code) {
    try {
        return runtime.context().eval(code, "<test>").toString();
    } catch (const qjs::exception& thrown) {
        throw std::runtime_error(takeExceptionText(thrown.context()));
    }
}

// evaluateHere, run on the script thread.
inline std::string evaluate(Scripting& runtime, const std::string& code) {
    return runOnScriptThread(runtime,
                             [code](Scripting& owner) { return evaluateHere(owner, code); });
}

// Installs a fresh logger for its lifetime and puts back the previous one.
class LogCapture {
public:
    LogCapture()
        : previous(Logger::instance) {
        Logger::instance = std::make_shared<Logger>(std::function<void()>{});
    }
    ~LogCapture() { Logger::instance = previous; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts of the rows written so far at the level, oldest first.
    std::vector<std::string> texts(Logger::Level level) const {
        std::vector<std::string> result;
        for (const auto& row : Logger::instance->getBuffer()) {
            if (row.level == level) {
                result.push_back(row.text);
            }
        }
        return result;
    }
    std::vector<std::string> errors() const { return texts(Logger::Level::Error); }
    bool hasError(const std::string& text) const {
        const auto rows = errors();
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    }

private:
    std::shared_ptr<Logger> previous;
};

// The script function `record(text)` on the global object; its rows may be
// read from any thread.
class ScriptRecorder {
public:
    // On the script thread.
    void install(Scripting& runtime) {
        runtime.context().global().setProperty(
            "record", qjs::newFunction(runtime.contextHandle(), "record",
                                       [this](std::string text) { add(std::move(text)); }));
    }

    void add(std::string text) {
        std::lock_guard lock(mutex);
        recorded.push_back(std::move(text));
    }
    std::vector<std::string> rows() const {
        std::lock_guard lock(mutex);
        return recorded;
    }
    bool has(const std::string& text) const {
        const auto all = rows();
        return std::find(all.begin(), all.end(), text) != all.end();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> recorded;
};

// A test owning one runtime; the runtime is stopped and cleared when the test ends.
class RuntimeFixture : public ::testing::Test {
protected:
    static bool acceptBootstrap(Scripting&) { return true; }

    bool start(std::function<bool(Scripting&)> bootstrap = acceptBootstrap) {
        return runtime.startScriptThread(std::move(bootstrap), {});
    }

    // Starts the runtime with `record` installed by the bootstrap.
    bool startRecording() {
        return start([this](Scripting& owner) {
            recorder.install(owner);
            return true;
        });
    }

    template <typename Function>
    auto onScriptThread(Function function) {
        return runOnScriptThread(runtime, std::move(function));
    }

    std::string eval(const std::string& code) { return evaluate(runtime, code); }

    bool waitFor(const std::function<bool()>& predicate) { return waitUntil(runtime, predicate); }

    // Declared first so that it still captures while the runtime shuts down.
    LogCapture log;
    ScriptRecorder recorder;
    Scripting runtime;
};

} // namespace Vorel::Testing
