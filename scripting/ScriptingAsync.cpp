/*
 * Runs native work for scripts on the main-side queues and reports each outcome to a promise
 * through its id. A request is queued with its handlers, and its result or failure comes back as a
 * promise completion for the script thread. Exceptions from the work become failed results. When
 * processThreadTasksOpen is false the runtime is closing, and requests are answered with a failure
 * so that their promises do not stay pending.
 */
#include "app/Logger.h"
#include "app/ThreadScopes.h"
#include "scripting/ScriptThreadDiagnostics.h"
#include "scripting/Scripting.h"

#include <exception>

namespace Vorel {

// What sets the main-thread and post-sync members apart.
struct Scripting::NativeAsyncQueue {
    const char* name;
    const char* missingWorkText;
    const char* missingIdText;
    const char* completedRow;
    // The member function that puts the wrapped task on the queue; enqueueNativeAsync calls it
    // through this pointer.
    void (Scripting::*enqueue)(std::function<void()>);
};

namespace {

constexpr const char* presentationRejectedText =
    "Presentation request rejected: runtime is closing";
constexpr const char* presentationCancelledText =
    "Presentation request cancelled: runtime is closing";
constexpr const char* presentationExceptionText = "Native presentation exception";
constexpr const char* resourceRequestCancelledText =
    "Resource request cancelled: runtime is closing";
constexpr const char* resourceCancelledText = "Resource operation cancelled: runtime is closing";
constexpr const char* resourceExceptionText = "Native resource operation failed";

// Nothing a work throws leaves here: an empty work fails like a throwing one.
AsyncResult runWork(const Scripting::Work& work, const char* nonStandardFailure) {
    try {
        // Calling an empty std::function throws std::bad_function_call, a std::exception, so the
        // first handler below catches it.
        return work();
    } catch (const std::exception& exception) {
        return AsyncResult::failure(exception.what());
    } catch (...) {
        return AsyncResult::failure(nonStandardFailure);
    }
}

// Runs the work with both thread scopes naming the runtime, so that the
// exported C functions it calls act for this runtime; restores them after.
AsyncResult runWorkInRuntimeScopes(Scripting& runtime, const Scripting::Work& work,
                                   const char* nonStandardFailure) {
    ThreadScopes& scopes = threadScopes();
    // The old scopes are copied because this call may run inside another one's scopes. Plain
    // assignment is enough to restore them, since runWork lets no exception of the work through.
    const ThreadScopes saved = scopes;
    scopes = ThreadScopes{&runtime, &runtime};
    AsyncResult result = runWork(work, nonStandardFailure);
    scopes = saved;
    return result;
}

[[noreturn]] void throwScriptTypeError(JSContext* ctx, const char* message) {
    // This sets the engine's pending exception, and the C++ exception then unwinds to the caller.
    // The fixed format keeps a percent sign in the message from being read as a conversion.
    JS_ThrowTypeError(ctx, "%s", message);
    throw qjs::exception(ctx);
}

// Null when there is nothing to hand over: the completion then settles the
// promise with the generic conversion.
std::shared_ptr<Scripting::AsyncHandlers> makeHandlers(Scripting::Converter converter,
                                                       Scripting::Completion completion) {
    if (!converter && !completion) {
        return nullptr;
    }
    return std::make_shared<Scripting::AsyncHandlers>(
        Scripting::AsyncHandlers{std::move(converter), std::move(completion)});
}

// One resource request: three works on two queues, one promise.
struct ResourceRequest {
    Scripting::Work first;
    Scripting::Work second;
    Scripting::Work third;
    // Settles the promise. A stage that fails or finds the runtime closing calls it and queues
    // nothing more; otherwise the third stage calls it with its own result.
    std::function<void(AsyncResult)> complete;
};

using ResourceRequestPtr = std::shared_ptr<ResourceRequest>;

// Runs as a main-thread task, without the runtime scopes that the second stage gets. Its result is
// the one the promise receives when all three works succeed.
void runResourceThirdStage(Scripting& runtime, const ResourceRequestPtr& request) {
    if (!runtime.processThreadTasksAreOpen()) {
        request->complete(AsyncResult::failure(resourceCancelledText));
        return;
    }
    request->complete(runWork(request->third, resourceExceptionText));
}

void runResourceSecondStage(Scripting& runtime, const ResourceRequestPtr& request) {
    AsyncResult result = runWorkInRuntimeScopes(runtime, request->second, resourceExceptionText);
    // Only a failure is passed on from here. The value of a successful second work is dropped, as
    // the first one's is. If the first succeeds and the second fails, the third never runs and the
    // promise gets the second's error.
    if (!result.ok) {
        request->complete(std::move(result));
        return;
    }
    // The shared pointer in each queued task keeps the works and the completion alive between
    // stages. The runtime is captured by reference, so it must outlive the task.
    runtime.enqueueMainThreadTask([&runtime, request] { runResourceThirdStage(runtime, request); });
}

void runResourceFirstStage(Scripting& runtime, const ResourceRequestPtr& request) {
    if (!runtime.processThreadTasksAreOpen()) {
        request->complete(AsyncResult::failure(resourceRequestCancelledText));
        return;
    }
    AsyncResult result = runWork(request->first, resourceExceptionText);
    if (!result.ok) {
        request->complete(std::move(result));
        return;
    }
    // Once queued, the request either goes on to the second stage or is cancelled, and the cancel
    // function then settles the promise.
    const bool queued = runtime.enqueueProcessThreadTask(
        [&runtime, request] { runResourceSecondStage(runtime, request); },
        [request] { request->complete(AsyncResult::failure(resourceCancelledText)); });
    // A refused task was never queued, so the promise is settled here.
    if (!queued) {
        request->complete(AsyncResult::failure(resourceCancelledText));
    }
}

} // namespace

qjs::Value Scripting::enqueueAsyncTask(Work work, Converter converter) {
    // The promise is created first, because the queued work carries its id and the completion
    // finds the promise by it.
    uint64_t id = 0;
    qjs::Value promise = createPendingPromise(&id);
    enqueueAsyncFor(id, std::move(work), std::move(converter), {});
    return promise;
}

qjs::Value Scripting::enqueueAsyncTaskPostSync(Work work, Converter converter) {
    uint64_t id = 0;
    qjs::Value promise = createPendingPromise(&id);
    enqueueAsyncForPostSync(id, std::move(work), std::move(converter), {});
    return promise;
}

qjs::Value Scripting::enqueueAsyncProcessTask(Work work, Converter converter) {
    uint64_t id = 0;
    qjs::Value promise = createPendingPromise(&id);
    enqueueAsyncForProcess(id, std::move(work), std::move(converter), {});
    return promise;
}

qjs::Value Scripting::enqueueDeferredAsyncTask(DeferredWork work) {
    verifyScriptThread("enqueueDeferredAsyncTask");
    // Tested before the promise is created, so that the type error leaves no pending promise
    // behind.
    if (!work) {
        throwScriptTypeError(rawContext, "enqueueDeferredAsyncTask requires a callable");
    }
    uint64_t id = 0;
    qjs::Value promise = createPendingPromise(&id);
    // Without handlers, the result is converted to a script value in the generic way.
    std::function<void(AsyncResult)> settle = promiseCompletion(id, nullptr);
    if (!processThreadTasksOpen) {
        // A refused request still returns a promise, and the failure reaches it through the same
        // settle function.
        settle(AsyncResult::failure(nativeRejectedText));
        return promise;
    }
    enqueueMainThreadTask([this, work = std::move(work), settle = std::move(settle)] {
        if (!processThreadTasksOpen) {
            settle(AsyncResult::failure(nativeCancelledText));
            return;
        }
        // A settle that already ran makes the failure's a no-op.
        const AsyncResult started = runWorkInRuntimeScopes(
            *this,
            [&] {
                // The work may keep its copy of settle and call it after returning. Until then the
                // promise stays pending, because a normal return only means that the work has
                // started.
                work(settle);
                return AsyncResult::success();
            },
            nativeExceptionText);
        // Success is not reported here, as it says nothing about the answer. Only work that threw
        // gets this far with a failure.
        if (!started.ok) {
            settle(started);
        }
    });
    return promise;
}

void Scripting::enqueueAsyncFor(uint64_t id, Work work, Converter converter,
                                Completion completion) {
    // Static because the queued task keeps a reference to this record and uses it after this call
    // has returned.
    static const NativeAsyncQueue mainThreadQueue{
        "enqueueAsyncFor", "enqueueAsyncFor requires a callable",
        "enqueueAsyncFor requires a correlation id",
        "enqueueAsyncFor completed native task for id ", &Scripting::enqueueMainThreadTask};
    enqueueNativeAsync(mainThreadQueue, id, std::move(work), std::move(converter),
                       std::move(completion));
}

void Scripting::enqueueAsyncForPostSync(uint64_t id, Work work, Converter converter,
                                        Completion completion) {
    // The record differs from the main-thread one in its texts and its queue; the checks, the
    // closing behaviour and the completion path are shared.
    static const NativeAsyncQueue postSyncQueue{
        "enqueueAsyncForPostSync", "enqueueAsyncForPostSync requires a callable",
        "enqueueAsyncForPostSync requires a correlation id",
        "enqueueAsyncForPostSync completed native task for id ",
        &Scripting::enqueueMainThreadPostSyncTask};
    enqueueNativeAsync(postSyncQueue, id, std::move(work), std::move(converter),
                       std::move(completion));
}

void Scripting::enqueueNativeAsync(const NativeAsyncQueue& queue, uint64_t id, Work work,
                                   Converter converter, Completion completion) {
    verifyScriptThread(queue.name);
    if (!work) {
        throwScriptTypeError(rawContext, queue.missingWorkText);
    }
    // Promise ids count up from 1, so 0 stands for a missing id.
    if (id == 0) {
        throwScriptTypeError(rawContext, queue.missingIdText);
    }
    // Made before the closing test, because a refused request carries its handlers to the
    // completion too.
    auto handlers = makeHandlers(std::move(converter), std::move(completion));
    if (!processThreadTasksOpen) {
        enqueuePromiseCompletion(id, AsyncResult::failure(nativeRejectedText), std::move(handlers));
        return;
    }
    (this->*queue.enqueue)([this, &queue, id, work = std::move(work), handlers]() mutable {
        // The task runs once, so it can give away its share of the handlers; the lambda is mutable
        // for that reason.
        runNativeAsyncTask(queue, id, work, std::move(handlers));
    });
}

void Scripting::runNativeAsyncTask(const NativeAsyncQueue& queue, uint64_t id, const Work& work,
                                   std::shared_ptr<AsyncHandlers> handlers) {
    // Tested again because closing may have begun while the task waited. The text says cancelled
    // here, and rejected for a request that was never queued.
    if (!processThreadTasksOpen) {
        enqueuePromiseCompletion(id, AsyncResult::failure(nativeCancelledText),
                                 std::move(handlers));
        return;
    }
    AsyncResult result = runWorkInRuntimeScopes(*this, work, nativeExceptionText);
    if (scriptThreadDiagnosticsEnabled()) {
        Logger::debug(queue.completedRow + std::to_string(id));
    }
    // The promise belongs to the script thread, so this thread only queues the completion and does
    // not touch the engine.
    enqueuePromiseCompletion(id, std::move(result), std::move(handlers));
}

void Scripting::enqueueAsyncForProcess(uint64_t id, Work work, Converter converter,
                                       Completion completion) {
    // Unlike the other two queues, an empty work is not refused with a type error here. It fails
    // when it is run, and the promise is rejected with that failure.
    verifyScriptThread("enqueueAsyncForProcess");
    auto handlers = makeHandlers(std::move(converter), std::move(completion));
    auto run = [this, id, work = std::move(work), handlers] {
        if (!processThreadTasksOpen) {
            enqueuePromiseCompletion(id, AsyncResult::failure(presentationCancelledText), handlers);
            return;
        }
        enqueuePromiseCompletion(id, runWorkInRuntimeScopes(*this, work, presentationExceptionText),
                                 handlers);
    };
    // Called in place of run when the queued task is dropped. Both functions hold their own share
    // of the handlers, as either may be the one that reports.
    auto cancel = [this, id, handlers] {
        enqueuePromiseCompletion(id, AsyncResult::failure(presentationCancelledText), handlers);
    };
    // On refusal the handlers are still valid here, since the two functions above copied the
    // pointer.
    if (!enqueueProcessThreadTask(std::move(run), std::move(cancel))) {
        enqueuePromiseCompletion(id, AsyncResult::failure(presentationRejectedText),
                                 std::move(handlers));
    }
}

qjs::Value Scripting::enqueueAsyncResourceTask(Work first, Work second, Work third,
                                               Converter converter) {
    uint64_t id = 0;
    qjs::Value promise = createPendingPromise(&id);
    auto request = std::make_shared<ResourceRequest>(
        ResourceRequest{std::move(first), std::move(second), std::move(third),
                        promiseCompletion(id, makeHandlers(std::move(converter), {}))});
    // Closing is not tested at this point; the first stage does that when it runs and then fails
    // the promise.
    enqueueMainThreadTask([this, request] { runResourceFirstStage(*this, request); });
    return promise;
}

} // namespace Vorel
