/*
 * Promises handed to script are kept under numeric ids and settled later by id. Background work
 * reports through the function that promiseCompletion returns, which queues the result and wakes
 * the script thread. That thread then drains the queue in processPromiseCompletions, where each
 * record goes to its handlers' own completion callback or is converted to a JS value and settled.
 * Settling first takes the entry out of the mutex-guarded map, so an id settles at most once and a
 * later attempt just returns false. Conversion failures turn into rejections.
 */
#include "app/Logger.h"
#include "scripting/PromiseCreationStack.h"
#include "scripting/ScriptThreadDiagnostics.h"
#include "scripting/qjs/EngineInternals.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Convert.h"

#include <cstdint>
#include <exception>
#include <utility>
#include <variant>

namespace Vorel {

namespace {

constexpr const char* defaultFailureText = "Async operation failed";
constexpr const char* conversionFailureText = "Async conversion failed";
constexpr const char* completionFailureText = "Async completion callback failed";

// The text of the pending exception: its "message" when it has one, else its
// string form; empty when neither can be read.
std::string takePendingExceptionText(JSContext* ctx) {
    // JS_GetException takes the exception off the context and passes its ownership to this
    // wrapper, so nothing stays pending while the text is read.
    const qjs::Value exception(ctx, JS_GetException(ctx));
    try {
        if (exception.isObject()) {
            const qjs::Value message = exception.property("message");
            if (!message.isUndefined()) {
                return message.toString();
            }
        }
        return exception.toString();
    } catch (const qjs::exception&) {
        // Reading "message" or making the string can run script code that throws in turn. That
        // second exception is dropped, and the empty result lets the caller choose a fallback
        // text.
        qjs::discardPendingException(ctx);
        return {};
    }
}

// Unsigned values of 2^63 and above convert like the rest: the nearest double.
JSValue unsigned64ToJs(JSContext* ctx, uint64_t number) {
    // 2147483647 still becomes an int, 2147483648 a double. Above 2^53 precision is lost:
    // 9007199254740993 arrives in script as 9007199254740992.
    return number <= INT32_MAX ? JS_NewInt32(ctx, static_cast<int32_t>(number))
                               : __JS_NewFloat64(ctx, static_cast<double>(number));
}

// A new Array of the items, or undefined when the engine cannot create it.
// An item that cannot be converted throws `qjs::exception`.
template <typename Items, typename ItemToJs>
JSValue arrayToJs(JSContext* ctx, const Items& items, ItemToJs itemToJs) {
    const JSValue created = JS_NewArray(ctx);
    if (JS_IsException(created)) {
        qjs::discardPendingException(ctx);
        return JS_UNDEFINED;
    }
    // The wrapper owns the array from here on, so the throw below also frees a half-filled array.
    qjs::Value array(ctx, created);
    for (uint32_t index = 0; index < items.size(); ++index) {
        const JSValue item = itemToJs(ctx, items[index]);
        // JS_SetPropertyUint32 takes over the item's reference even when it fails, so the item
        // must not be freed here.
        if (JS_IsException(item) || JS_SetPropertyUint32(ctx, array.get(), index, item) < 0) {
            throw qjs::exception(ctx);
        }
    }
    return array.release();
}

// Visitor over the alternatives of AsyncResult's value. Each overload returns a raw JSValue that
// the caller must own, possibly the engine's exception marker, which is why asyncValueToJs passes
// the outcome through a check.
struct AsyncValueToJs {
    JSContext* ctx;

    JSValue operator()(std::monostate) const { return JS_UNDEFINED; }
    JSValue operator()(bool flag) const { return JS_NewBool(ctx, flag); }
    JSValue operator()(int32_t number) const { return JS_NewInt32(ctx, number); }
    JSValue operator()(uint32_t number) const { return JS_NewUint32(ctx, number); }
    JSValue operator()(int64_t number) const { return JS_NewInt64(ctx, number); }
    JSValue operator()(uint64_t number) const { return unsigned64ToJs(ctx, number); }
    JSValue operator()(double number) const { return qjs::Convert<double>::toJs(ctx, number); }
    // The length is passed along, so NUL bytes inside a single text survive, unlike those in list
    // items.
    JSValue operator()(const std::string& text) const {
        return JS_NewStringLen(ctx, text.data(), text.size());
    }
    // List items end at their first NUL byte.
    JSValue operator()(const std::vector<std::string>& texts) const {
        return arrayToJs(ctx, texts, [](JSContext* c, const std::string& text) {
            return JS_NewString(c, text.c_str());
        });
    }
    // Script receives a plain Array of numbers, not a typed array: the bytes 1 and 255 become [1,
    // 255].
    JSValue operator()(const std::vector<uint8_t>& bytes) const {
        return arrayToJs(ctx, bytes,
                         [](JSContext* c, uint8_t byte) { return JS_NewInt32(c, byte); });
    }
};

} // namespace

qjs::Value Scripting::createPendingPromise(uint64_t* id) {
    verifyScriptThread("createPendingPromise");
    qjs::Value promise = qjs::Value::checked(rawContext, qjs_new_pending_promise(rawContext));
    PromiseCapability capability{promise, {}};
    const uint64_t promiseId = nextPromiseId++;
    // By the time of a rejection the creating call may have returned long ago, so its stack has to
    // be recorded now.
    capability.creationStack = creationStacks->capture();
    {
        std::lock_guard lock(pendingPromisesMutex);
        pendingPromises.try_emplace(promiseId, std::move(capability));
    }
    if (id != nullptr) {
        *id = promiseId;
    }
    return promise;
}

std::string Scripting::capturePromiseCreationStack() {
    return *creationStacks->capture();
}

// Lookup, move and erase happen under one lock, so of two attempts to settle the same id one gets
// the capability and the other nullopt.
std::optional<Scripting::PromiseCapability> Scripting::takePendingPromise(uint64_t id) {
    std::lock_guard lock(pendingPromisesMutex);
    const auto found = pendingPromises.find(id);
    if (found == pendingPromises.end()) {
        return std::nullopt;
    }
    PromiseCapability capability = std::move(found->second);
    pendingPromises.erase(found);
    return capability;
}

bool Scripting::resolvePendingPromise(uint64_t id, const qjs::Value& value) {
    verifyScriptThread("resolvePendingPromise");
    return settleCapability(id, value, false);
}

bool Scripting::rejectPendingPromise(uint64_t id, const qjs::Value& reason) {
    verifyScriptThread("rejectPendingPromise");
    return settleCapability(id, reason, true);
}

// Returns false when the id is unknown or already settled, and true once the argument has been
// handed to the engine. The map's lock is already released by then, so engine work never runs
// under it.
bool Scripting::settleCapability(uint64_t id, const qjs::Value& argument, bool rejecting) {
    const std::optional<PromiseCapability> capability = takePendingPromise(id);
    if (!capability) {
        return false;
    }
    const auto& stack = capability->creationStack;
    // Only an object can carry the extra property. A reason that is a plain string, such as the
    // fallback from asyncErrorToJs, is passed on without the stack.
    if (rejecting && stack && !stack->empty() && argument.isObject()) {
        try {
            argument.setProperty("promiseCreationStack", qjs::newString(rawContext, *stack));
        } catch (const qjs::exception&) {
            // The rejection matters more than its trace.
            qjs::discardPendingException(rawContext);
        }
    }
    qjs_settle_promise(rawContext, capability->promise.get(), argument.get(), rejecting ? 1 : 0);
    return true;
}

// A failed result rejects at once and never reaches the converter. A good result goes through the
// converter, or through the generic conversion when there is none. Whatever the converter throws
// becomes the text of a rejection.
bool Scripting::settlePendingPromise(uint64_t id, const AsyncResult& result, Converter converter) {
    verifyScriptThread("settlePendingPromise");
    if (!result.ok) {
        return rejectPendingPromise(id, asyncErrorToJs(result));
    }
    if (!converter) {
        return resolveWithGenericConversion(id, result);
    }
    std::string failure;
    try {
        // The converter runs before resolvePendingPromise takes the entry, so when it throws the
        // id is still in the map for the rejection below.
        return resolvePendingPromise(id, converter(*this, result));
    } catch (const std::exception& exception) {
        failure = exception.what();
    } catch (const qjs::exception&) {
        // The engine's exception is still pending here and would otherwise surface in an unrelated
        // later call.
        qjs::discardPendingException(rawContext);
        failure = conversionFailureText;
    } catch (...) {
        failure = conversionFailureText;
    }
    return rejectPendingPromise(id, asyncErrorToJs(AsyncResult::failure(std::move(failure))));
}

// The generic conversion can fail inside the engine (an allocation failure on a
// huge text); that rejects the promise instead of ending the script thread.
bool Scripting::resolveWithGenericConversion(uint64_t id, const AsyncResult& result) {
    std::string failure;
    try {
        return resolvePendingPromise(id, asyncValueToJs(result));
    } catch (const qjs::exception&) {
        // Here the engine's own message is kept for the rejection, whereas a failing converter
        // gets the fixed text.
        failure = takePendingExceptionText(rawContext);
    }
    if (failure.empty()) {
        failure = conversionFailureText;
    }
    return rejectPendingPromise(id, asyncErrorToJs(AsyncResult::failure(std::move(failure))));
}

qjs::Value Scripting::asyncValueToJs(const AsyncResult& result) {
    // std::visit throws std::bad_variant_access on a variant without a value, so that state is
    // mapped to undefined first.
    if (result.value.valueless_by_exception()) {
        return qjs::Value::undefined(rawContext);
    }
    return qjs::Value::checked(rawContext, std::visit(AsyncValueToJs{rawContext}, result.value));
}

qjs::Value Scripting::asyncErrorToJs(const AsyncResult& result) {
    const std::string text = result.error.empty() ? defaultFailureText : result.error;
    // A bare Error made without its constructor, so it carries no "stack".
    const JSValue error = JS_NewError(rawContext);
    // When not even the Error can be created, the text itself serves as the rejection reason.
    if (JS_IsException(error)) {
        qjs::discardPendingException(rawContext);
        return qjs::newString(rawContext, text);
    }
    qjs::Value reason(rawContext, error);
    reason.setProperty("message", qjs::newString(rawContext, text));
    return reason;
}

// Can be called off the script thread, since it touches no engine values. Locks are taken in the
// order stateMutex, then the queue's mutex, as in enqueueScriptThreadTask; the notification
// follows after both are released, so the woken thread does not run straight into them.
void Scripting::enqueuePromiseCompletion(uint64_t id, AsyncResult result,
                                         std::shared_ptr<AsyncHandlers> handlers) {
    if (scriptThreadDiagnosticsEnabled()) {
        Logger::debug("enqueuePromiseCompletion queued id " + std::to_string(id) + " from thread " +
                      threadIdText(std::this_thread::get_id()));
    }
    bool wakeOwed = false;
    {
        // Under the state mutex, so that the script thread's idle wait cannot miss it.
        std::lock_guard state(stateMutex);
        std::lock_guard queue(promiseCompletionMutex);
        promiseCompletionQueue.push_back({id, std::move(result), std::move(handlers)});
        wakeOwed = takeScriptWake();
    }
    if (wakeOwed) {
        wakeScriptThread();
    }
}

// The lock is dropped before the record is handled, so a handler can queue further completions
// without deadlocking.
std::optional<Scripting::PromiseCompletion> Scripting::takePromiseCompletion() {
    std::lock_guard lock(promiseCompletionMutex);
    if (promiseCompletionQueue.empty()) {
        return std::nullopt;
    }
    PromiseCompletion record = std::move(promiseCompletionQueue.front());
    promiseCompletionQueue.pop_front();
    return record;
}

// A maxCount of 0 means no limit, and completions queued by handlers during the loop are then
// handled in the same call. With five queued and a maxCount of 3, it returns 3 and leaves two. A
// record whose handling failed counts too.
uint64_t Scripting::processPromiseCompletions(uint64_t maxCount) {
    verifyScriptThread("processPromiseCompletions");
    uint64_t count = 0;
    while (maxCount == 0 || count < maxCount) {
        std::optional<PromiseCompletion> record = takePromiseCompletion();
        if (!record) {
            break;
        }
        if (scriptThreadDiagnosticsEnabled()) {
            Logger::debug("processPromiseCompletions handling id " + std::to_string(record->id) +
                          " on thread " + threadIdText(std::this_thread::get_id()));
        }
        try {
            handlePromiseCompletion(*record);
        } catch (const qjs::exception& failure) {
            // Not even a rejection could be made; the script thread goes on.
            printJSException(failure.context());
        }
        ++count;
    }
    return count;
}

// A completion callback takes precedence over a converter and is itself responsible for settling
// the id: if it returns without doing so, the promise stays pending.
void Scripting::handlePromiseCompletion(PromiseCompletion& record) {
    if (record.handlers && record.handlers->completion) {
        runCompletionCallback(record);
        return;
    }
    // The converter is moved out, which leaves the handlers spent after one completion. Without
    // handlers the converter is empty and the generic conversion applies.
    Converter converter = record.handlers ? std::move(record.handlers->converter) : Converter{};
    settlePendingPromise(record.id, record.result, std::move(converter));
}

void Scripting::runCompletionCallback(const PromiseCompletion& record) {
    std::string failure;
    try {
        record.handlers->completion(*this, record.id, record.result);
        return;
    } catch (const std::exception& exception) {
        failure = exception.what();
    } catch (const qjs::exception&) {
        qjs::discardPendingException(rawContext);
        failure = completionFailureText;
    } catch (...) {
        failure = completionFailureText;
    }
    // If the callback settled the promise before it threw, the entry is gone and this rejection
    // has no effect.
    settlePendingPromise(record.id, AsyncResult::failure(std::move(failure)), {});
}

std::function<void(AsyncResult)>
Scripting::promiseCompletion(uint64_t id, std::shared_ptr<AsyncHandlers> handlers) {
    // Copies of the returned function share one fired flag, so the first call posts and later ones
    // are ignored. The weak pointer keeps the function from prolonging the lifetime object; once
    // that is gone, results are dropped.
    return [lifetime = std::weak_ptr<CompletionLifetime>(completionLifetime), id,
            handlers = std::move(handlers),
            fired = std::make_shared<bool>(false)](AsyncResult result) {
        const std::shared_ptr<CompletionLifetime> token = lifetime.lock();
        if (!token) {
            return;
        }
        // Held while posting, so that clearing the state cannot slip in between.
        std::lock_guard lock(token->mutex);
        // The flag is a plain bool, so it may be read and set only under the token's mutex. A null
        // runtime means there is nothing left to post to.
        if (*fired || token->runtime == nullptr) {
            return;
        }
        *fired = true;
        token->runtime->enqueuePromiseCompletion(id, std::move(result), handlers);
    };
}

} // namespace Vorel
