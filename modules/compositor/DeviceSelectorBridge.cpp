/*
 * Runs a script's device selector and hands its answer, failure or timeout to a completion.
 * invokeVulkanDeviceSelector creates a pending promise, files a BridgeState under a new id and
 * calls the selector; the answer is then awaited by two promise reactions and a timer that carry
 * only that id. Whichever comes first takes the entry from the shared table in settleBridge, and
 * later ones find nothing and do nothing. The completion is queued on the runtime, and its result
 * settles the promise. At shutdown cancelVulkanDeviceSelectors removes the runtime's remaining
 * entries and calls their completions directly.
 */
#include "modules/compositor/DeviceSelectorBridge.h"

#include "scripting/Scripting.h"
#include "scripting/qjs/Exception.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vorel {

namespace {

// Counted from the start of the selector call. The timeout message in outcomeOf spells out 5000ms
// by hand and has to change along with this value.
constexpr int64_t selectorPatienceMs = 5000;

// Travels as the magic number of a QuickJS callback, hence a plain enum over int that converts
// without a cast.
enum SettleKind : int { Fulfilled = 0, Rejected = 1, TimedOut = 2 };

// What is needed to finish one waiting request. The runtime pointer does not own its target, so an
// entry must leave the table before its runtime is destroyed. A timerId of 0 means there is no
// timer to clear.
struct BridgeState {
    Scripting* runtime = nullptr;
    uint64_t promiseId = 0;
    int32_t timerId = 0;
    DeviceSelectorCompletion completion;
};

// One table for every runtime of the process; the mutex is never held while
// script code or a completion runs.
std::atomic<uint64_t> nextBridgeId{1};
std::mutex bridgeMutex;
// A function-local static is built on first use, so no static initialisation order matters.
// Callers hold bridgeMutex while they use the returned reference.
std::unordered_map<uint64_t, BridgeState>& bridges() {
    static std::unordered_map<uint64_t, BridgeState> table;
    return table;
}

// Finding and erasing under one lock decides who settles a bridge: the second caller with the same
// id gets nullopt. The state is moved out so that its completion can be used after the lock is
// released.
std::optional<BridgeState> takeBridge(uint64_t id) {
    const std::lock_guard lock(bridgeMutex);
    const auto found = bridges().find(id);
    if (found == bridges().end()) {
        return std::nullopt;
    }
    BridgeState state = std::move(found->second);
    bridges().erase(found);
    return state;
}

std::string jsString(JSContext* ctx, JSValueConst value, const char* fallback) {
    const char* text = JS_ToCString(ctx, value);
    if (text == nullptr) {
        // The conversion can run a script's toString and throw, and a symbol always throws. The
        // exception has to be dropped here, or it would stay pending in the context for later
        // calls.
        qjs::discardPendingException(ctx);
        return fallback;
    }
    std::string result(text);
    JS_FreeCString(ctx, text);
    return result;
}

// Calls a global function with `this` the global object; its result is
// returned (undefined when it threw, the exception dropped).
qjs::Value callGlobal(JSContext* ctx, const char* name, std::initializer_list<JSValueConst> args) {
    const qjs::Value global(ctx, JS_GetGlobalObject(ctx));
    const qjs::Value function = global.property(name);
    JSValue result = JS_Call(ctx, function.get(), global.get(), static_cast<int>(args.size()),
                             const_cast<JSValueConst*>(args.begin()));
    if (JS_IsException(result)) {
        qjs::discardPendingException(ctx);
        return qjs::Value::undefined(ctx);
    }
    return qjs::Value(ctx, result);
}

// Returns an id with an empty error, or no id with the reason. Only a real string counts as an
// answer: a selector that returns the number 0 gets the error and no conversion. Whether the id
// names a known candidate is not checked here. A rejection with new Error("no GPU") reads
// "deviceSelector rejected: Error: no GPU".
std::pair<std::optional<std::string>, std::string> outcomeOf(JSContext* ctx, int kind, int argc,
                                                             JSValueConst* argv) {
    if (kind == Fulfilled) {
        if (argc >= 1 && JS_IsString(argv[0])) {
            return {jsString(ctx, argv[0], ""), ""};
        }
        return {std::nullopt, "deviceSelector must return a device candidate id string"};
    }
    if (kind == TimedOut) {
        return {std::nullopt, "deviceSelector timed out after 5000ms"};
    }
    if (argc >= 1) {
        return {std::nullopt, "deviceSelector rejected: " + jsString(ctx, argv[0], "unknown error")};
    }
    return {std::nullopt, "deviceSelector rejected"};
}

// Hands the outcome to the completion on the main thread; its result
// settles the bridge's promise.
void queueCompletion(Scripting& runtime, uint64_t promiseId, DeviceSelectorCompletion completion,
                     std::optional<std::string> chosenId, std::string error) {
    runtime.enqueueAsyncForProcess(
        promiseId,
        [completion = std::move(completion), chosenId = std::move(chosenId),
         error = std::move(error)] { return completion(chosenId, error); },
        {}, {});
}

void settleBridge(JSContext* ctx, uint64_t id, int kind, int argc, JSValueConst* argv) {
    // Must come first, as it makes every later call for this id return without effect.
    std::optional<BridgeState> state = takeBridge(id);
    if (!state) {
        return;
    }
    if (state->timerId != 0) {
        const qjs::Value timer(ctx, JS_NewInt32(ctx, state->timerId));
        callGlobal(ctx, "clearTimeout", {timer.get()});
    }
    // Converting a rejection reason may run script code, so this happens with bridgeMutex already
    // released.
    auto [chosenId, error] = outcomeOf(ctx, kind, argc, argv);
    queueCompletion(*state->runtime, state->promiseId, std::move(state->completion),
                    std::move(chosenId), std::move(error));
}

JSValue bridgeCallback(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic,
                       JSValue* data) {
    uint64_t id = 0;
    // data[0] is the bridge id stored by bridgeFunction, and magic is the SettleKind.
    if (JS_ToIndex(ctx, &id, data[0]) < 0) {
        return JS_EXCEPTION;
    }
    settleBridge(ctx, id, magic, argc, argv);
    return JS_UNDEFINED;
}

// The function carries the id and no pointer to the state, so a call that arrives after the bridge
// was removed simply finds no entry. QuickJS keeps its own reference to the data value, so the
// local one may end with this scope.
qjs::Value bridgeFunction(JSContext* ctx, uint64_t id, int length, int kind) {
    const qjs::Value data(ctx, JS_NewInt64(ctx, static_cast<int64_t>(id)));
    JSValue dataValue = data.get();
    return qjs::Value::checked(ctx, JS_NewCFunctionData(ctx, bridgeCallback, length, kind, 1, &dataValue));
}

// Promise.resolve(answer).then(fulfilled, rejected), then the timeout timer.
void awaitAnswer(JSContext* ctx, uint64_t id, const qjs::Value& answer, int64_t elapsedMs) {
    const qjs::Value global(ctx, JS_GetGlobalObject(ctx));
    const qjs::Value promiseClass = global.property("Promise");
    const qjs::Value resolve = promiseClass.property("resolve");
    JSValue answerValue = answer.get();
    // Promise.resolve needs the Promise class as its `this`. It turns a plain string into a
    // resolved promise, so direct answers and promises take the same path.
    const qjs::Value resolved = qjs::Value::checked(
        ctx, JS_Call(ctx, resolve.get(), promiseClass.get(), 1, &answerValue));
    const qjs::Value onFulfilled = bridgeFunction(ctx, id, 1, Fulfilled);
    const qjs::Value onRejected = bridgeFunction(ctx, id, 1, Rejected);
    const qjs::Value then = resolved.property("then");
    JSValue reactions[] = {onFulfilled.get(), onRejected.get()};
    qjs::Value::checked(ctx, JS_Call(ctx, then.get(), resolved.get(), 2, reactions));

    const qjs::Value onTimeout = bridgeFunction(ctx, id, 0, TimedOut);
    // Only the rest of the time is granted: a call that took 1200 ms leaves 3800 ms. The caller
    // has already dealt with 5000 ms or more, so the delay is above 0.
    const qjs::Value delay(ctx, JS_NewInt64(ctx, selectorPatienceMs - elapsedMs));
    const qjs::Value timer = callGlobal(ctx, "setTimeout", {onTimeout.get(), delay.get()});
    int32_t timerId = 0;
    if (JS_ToInt32(ctx, &timerId, timer.get()) < 0) {
        qjs::discardPendingException(ctx);
        timerId = 0;
    }
    const std::lock_guard lock(bridgeMutex);
    // The entry may be gone by now, through a cancellation for instance. Using find avoids the
    // empty entry that operator[] would create.
    if (const auto found = bridges().find(id); found != bridges().end()) {
        found->second.timerId = timerId;
    }
}

} // namespace

qjs::Value invokeVulkanDeviceSelector(Scripting& runtime, qjs::Value selector, qjs::Value request,
                                      DeviceSelectorCompletion completion) {
    uint64_t promiseId = 0;
    qjs::Value promise = runtime.createPendingPromise(&promiseId);
    // No bridge exists yet on this path, so the failure is queued directly; the caller still gets
    // a promise and no exception.
    if (!selector.isFunction()) {
        queueCompletion(runtime, promiseId, std::move(completion), std::nullopt,
                        "deviceSelector must be a function");
        return promise;
    }
    const uint64_t id = nextBridgeId.fetch_add(1);
    {
        // Filed before the selector runs, so that each outcome below finds it. The lock ends with
        // this block because the selector could call back into this code, and the mutex is not
        // recursive.
        const std::lock_guard lock(bridgeMutex);
        bridges()[id] = BridgeState{&runtime, promiseId, 0, std::move(completion)};
    }
    JSContext* ctx = runtime.contextHandle();
    const auto start = std::chrono::steady_clock::now();
    JSValue argument = request.get();
    const qjs::Value answer(ctx, JS_Call(ctx, selector.get(), JS_UNDEFINED, 1, &argument));
    const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    // The call cannot be interrupted here, so a selector that blocks for 7 seconds is noticed only
    // once it returns. Its answer is then dropped, even a valid id, and a pending exception is
    // cleared.
    if (elapsedMs >= selectorPatienceMs) {
        if (JS_IsException(answer.get())) {
            qjs::discardPendingException(ctx);
        }
        settleBridge(ctx, id, TimedOut, 0, nullptr);
    } else if (JS_IsException(answer.get())) {
        // JS_GetException takes the pending exception out of the context, so a synchronous throw
        // is reported just like a rejected promise.
        qjs::Value thrown(ctx, JS_GetException(ctx));
        JSValue reason = thrown.get();
        settleBridge(ctx, id, Rejected, 1, &reason);
    } else {
        awaitAnswer(ctx, id, answer, elapsedMs);
    }
    return promise;
}

void cancelVulkanDeviceSelectors(Scripting& runtime) {
    // Completions are moved out under the lock and called after it is released, so one that
    // reaches this table again does not deadlock.
    std::vector<DeviceSelectorCompletion> cancelled;
    {
        const std::lock_guard lock(bridgeMutex);
        for (auto entry = bridges().begin(); entry != bridges().end();) {
            if (entry->second.runtime == &runtime) {
                cancelled.push_back(std::move(entry->second.completion));
                // Erasing invalidates the iterator, so the loop goes on from the one erase
                // returns.
                entry = bridges().erase(entry);
            } else {
                ++entry;
            }
        }
    }
    for (const DeviceSelectorCompletion& completion : cancelled) {
        // Calling an empty std::function would throw.
        if (completion) {
            completion(std::nullopt, "deviceSelector cancelled during shutdown");
        }
    }
}

} // namespace Vorel
