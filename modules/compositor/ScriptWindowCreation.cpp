/*
 * Creates a window from script options and returns a promise for its id. Without a selector, one
 * queued task prepares the window, picks the preferred device and finishes it. With a selector,
 * the window is prepared and parked, the script chooses among the devices, and a last step takes
 * the window back and finishes it. The request is shared between these steps, and a
 * `PendingSelection` carries the ticket of the parked window. For a lock window the returned
 * promise also waits for the first frame.
 */
#include "modules/compositor/ScriptWindowCreation.h"

#include "compositor/Compositor.h"
#include "compositor/CompositorService.h"
#include "compositor/WindowCreation.h"
#include "modules/compositor/DeviceSelectionRequest.h"
#include "modules/compositor/DeviceSelectorBridge.h"
#include "modules/compositor/ScriptWindowRequest.h"
#include "modules/compositor/WindowPostFx.h"
#include "renderer/VulkanDeviceSelection.h"
#include "scripting/Scripting.h"
#include "scripting/qjs/Exception.h"
#include "scripting/qjs/Function.h"

#include <functional>
#include <memory>
#include <utility>

namespace Module {

namespace {

using Vorel::AsyncResult;
using Request = std::shared_ptr<ScriptWindowRequest>;

constexpr const char* unknownCandidate = "deviceSelector returned an unknown device candidate id";

// The window of the device-selector path while the script chooses: its
// ticket only. A holder that goes away without finishing or dropping the
// window (on whatever thread) leaves it to the main thread.
struct PendingSelection {
    PendingSelection() = default;
    // Token 0 means that nothing is parked under this ticket, either because nothing was yet or
    // because `take` has emptied it. Abandoning goes by token only, so the window itself is not
    // touched here. With the compositor gone there is nobody left to tell.
    ~PendingSelection() {
        if (ticket.token == 0) {
            return;
        }
        if (Tesk::Compositor* compositor = Tesk::compositorService()) {
            compositor->pendingWindows.abandon(ticket.token);
        }
    }
    // Two holders of one token could each take or abandon the same window.
    PendingSelection(const PendingSelection&) = delete;
    PendingSelection& operator=(const PendingSelection&) = delete;

    // Main thread: the parked window, which no one else will take.
    std::unique_ptr<TeskInternal::PendingWindow> take() {
        Tesk::Compositor* compositor = Tesk::compositorService();
        // The token is cleared before the window is fetched, so the destructor cannot abandon a
        // window that was already taken. The ticket's view is left in place.
        const uint64_t token = std::exchange(ticket.token, 0);
        return compositor ? compositor->pendingWindows.take(token) : nullptr;
    }

    Tesk::PendingWindowTicket ticket;
    std::string error;
};

// The window is looked up again by id. A request without post-processing, or a window without a
// renderer, is passed over silently and does not fail the creation.
void applyPostFx(uint32_t windowId, const ScriptWindowRequest& request) {
    Tesk::Compositor* compositor = Tesk::compositorService();
    Vorel::Window* window = compositor ? compositor->getWindow(windowId) : nullptr;
    if (!request.postFx || window == nullptr || !window->renderer) {
        return;
    }
    applyPostFxConfig(*window, *request.postFx);
}

AsyncResult finished(uint32_t windowId, const std::string& error, const ScriptWindowRequest& request) {
    // Id 0 stands for a window that was not created; the general text is used only when no reason
    // was given.
    if (windowId == 0) {
        return AsyncResult::failure(error.empty() ? "Failed to create window" : error);
    }
    // Applied before the success is returned, so the settings are in place by the time the script
    // receives the id.
    applyPostFx(windowId, request);
    return AsyncResult::success(windowId);
}

// Preparing, choosing and finishing happen in a single task, so no window has to be parked. When
// no candidate is preferred, a null device handle is passed on to the finishing call.
AsyncResult createOnPreferredDevice(ScriptWindowRequest& request) {
    std::string error;
    auto pending = TeskInternal::prepareWindow(&request.pointTexts(), &error);
    uint32_t windowId = 0;
    // If preparing failed, the id stays 0 and `finished` reports the error it left.
    if (pending) {
        const Vorel::VulkanDeviceCandidate* preferred =
            Vorel::preferredVulkanDeviceCandidate(pending->creation->candidates);
        windowId = TeskInternal::finishWindow(
            pending, preferred ? preferred->physicalDevice : VK_NULL_HANDLE, "native", &error);
    }
    return finished(windowId, error, request);
}

AsyncResult prepareForSelection(ScriptWindowRequest& request, PendingSelection& selection) {
    auto pending = TeskInternal::prepareWindow(&request.pointTexts(), &selection.error);
    if (!pending) {
        return AsyncResult::failure(selection.error.empty() ? "Failed to prepare window"
                                                            : selection.error);
    }
    // Empties the ticket before it is overwritten. A window still parked under the old token would
    // otherwise lose its only holder.
    selection.take();
    // The compositor is reached through `pending` in the same expression that gives `pending`
    // away. This works because the object of a call is evaluated before its arguments.
    selection.ticket = pending->compositor->pendingWindows.park(std::move(pending));
    return AsyncResult::success();
}

AsyncResult finishSelection(const ScriptWindowRequest& request, PendingSelection& selection,
                            const std::optional<std::string>& chosenId, const std::string& error) {
    // Holds the candidate list for the whole function, because `candidate` below points into it.
    const std::shared_ptr<const Tesk::PendingWindowView> view = selection.ticket.view;
    // Taken before any check, so each refusal below releases the parked window on return and does
    // not leave it waiting.
    std::unique_ptr<TeskInternal::PendingWindow> pending = selection.take();
    // A failure of the selector comes first; the chosen id is not looked at then.
    if (!error.empty()) {
        return AsyncResult::failure(error);
    }
    // The id is searched in the same list that was shown to the script. No choice, or an id
    // outside the list, ends as an unknown candidate.
    const Vorel::VulkanDeviceCandidate* candidate =
        chosenId && view ? Vorel::findVulkanDeviceCandidate(view->candidates, *chosenId) : nullptr;
    if (candidate == nullptr) {
        return AsyncResult::failure(unknownCandidate);
    }
    // The script also sees devices that cannot run the window, so its choice is checked again
    // here.
    if (!candidate->suitable) {
        return AsyncResult::failure("deviceSelector selected an unsuitable device candidate");
    }
    std::string finishError;
    const uint32_t windowId =
        TeskInternal::finishWindow(pending, candidate->physicalDevice, "javascript", &finishError);
    return finished(windowId, finishError, request);
}

Vorel::DeviceSelectionWindow selectionWindow(const ScriptWindowRequest& request,
                                             const Tesk::PendingWindowView& view) {
    const TeskToplevelOptions& toplevel = request.options.roleOptions.window;
    // The fullscreen value counts only for a plain window that has a state and gives the field.
    // With `hasFullscreen` false, a true `fullscreen` is ignored.
    const bool toplevelFullscreen = request.options.role == TESK_WINDOW_ROLE_WINDOW &&
                                    toplevel.hasState && toplevel.hasFullscreen &&
                                    toplevel.fullscreen;
    Vorel::DeviceSelectionWindow window;
    window.runtimeName = "tesk";
    window.title = request.title;
    window.role = request.roleName;
    // The size and transparency come from the prepared window, not from what the request asked
    // for.
    window.logicalWidth = view.width;
    window.logicalHeight = view.height;
    window.fullscreen = request.options.role == TESK_WINDOW_ROLE_RAW || toplevelFullscreen;
    window.transparent = view.transparent;
    // Left unset when the request names no display, so that none differs from an empty name.
    if (!request.display.empty()) {
        window.display = request.display;
    }
    return window;
}

// Script thread, after the window was prepared: asks the selector and lets
// its answer settle createWindow.
void askSelector(Vorel::Scripting& runtime, uint64_t promiseId, const AsyncResult& prepared,
                 const Request& request, const std::shared_ptr<PendingSelection>& selection,
                 const qjs::Value& selector) {
    const std::shared_ptr<const Tesk::PendingWindowView> view = selection->ticket.view;
    // A failed preparation settles the promise at once and the selector is never called.
    if (!prepared.ok || !view) {
        runtime.settlePendingPromise(promiseId, prepared, {});
        return;
    }
    try {
        const qjs::Value object = Vorel::vulkanDeviceSelectionRequestToJs(
            runtime, selectionWindow(*request, *view), view->candidates);
        const qjs::Value answer = Vorel::invokeVulkanDeviceSelector(
            runtime, selector, object,
            [request, selection](const std::optional<std::string>& chosenId,
                                 const std::string& error) {
                // The callback owns shares of the request and the selection, so both live until
                // the script has answered. If it is dropped unanswered, the last share abandons
                // the parked window.
                return finishSelection(*request, *selection, chosenId, error);
            });
        runtime.resolvePendingPromise(promiseId, answer);
    } catch (const qjs::exception&) {
        // Takes the pending exception out of the context, so the promise is rejected with the very
        // value that was thrown.
        const qjs::Value thrown(runtime.contextHandle(), JS_GetException(runtime.contextHandle()));
        runtime.rejectPendingPromise(promiseId, thrown);
    }
}

qjs::Value createWithSelector(Vorel::Scripting& runtime, const Request& request,
                              const qjs::Value& selector) {
    // Shared by the preparing task and the step after it: the first stores the ticket, the second
    // reads it.
    auto selection = std::make_shared<PendingSelection>();
    uint64_t promiseId = 0;
    // The promise is made first because the queued work needs its id. Preparing does not settle
    // it; `askSelector` does.
    qjs::Value promise = runtime.createPendingPromise(&promiseId);
    runtime.enqueueAsyncFor(
        promiseId, [request, selection] { return prepareForSelection(*request, *selection); }, {},
        [request, selection, selector](Vorel::Scripting& scripting, uint64_t id,
                                       const AsyncResult& prepared) {
            // The selector was captured by value, so it is still held when this step runs after
            // the function has returned.
            askSelector(scripting, id, prepared, request, selection, selector);
        });
    return promise;
}

// Main thread: the lock window's first frame settles the promise; a window
// given up is destroyed, so that its output can take another lock surface.
void awaitFirstFrame(uint32_t windowId, const std::function<void(AsyncResult)>& complete) {
    Tesk::Compositor* compositor = Tesk::compositorService();
    if (compositor == nullptr) {
        complete(AsyncResult::failure("Tesk compositor is unavailable"));
        return;
    }
    // An empty reason means the frame was shown; any other text says why the wait ended.
    // `complete` is captured by value because the callback may run after this function has
    // returned.
    compositor->awaitLockFirstFrame(windowId, [windowId, complete](const std::string& reason) {
        if (reason.empty()) {
            complete(AsyncResult::success(windowId));
            return;
        }
        // Looked up anew, as the compositor may be gone by now. The window is destroyed before the
        // promise fails, so a script that tries again on the rejection does not meet the old one.
        if (Tesk::Compositor* owner = Tesk::compositorService()) {
            owner->destroyWindow(windowId);
        }
        complete(AsyncResult::failure(reason));
    });
}

qjs::Value firstFrameShown(Vorel::Scripting& runtime, uint32_t windowId) {
    uint64_t promiseId = 0;
    qjs::Value promise = runtime.createPendingPromise(&promiseId);
    runtime.enqueueMainThreadTask(
        [windowId, complete = runtime.promiseCompletion(promiseId, nullptr)] {
            awaitFirstFrame(windowId, complete);
        });
    return promise;
}

// A lock window's creation settles once its first frame was shown: a
// script told of a lock screen that never appears would leave the user
// before a black screen.
qjs::Value afterFirstFrame(Vorel::Scripting& runtime, const qjs::Value& created) {
    JSContext* ctx = runtime.contextHandle();
    const qjs::Value onCreated = qjs::newRawFunction(
        ctx, "lockWindowCreated", 1,
        [&runtime](JSContext* context, JSValueConst, int argc, JSValueConst* argv) {
            qjs::requireArguments(context, argc, 1);
            const auto windowId = qjs::Convert<uint32_t>::fromJs(context, argv[0]);
            // Returning a promise from a `then` handler makes the outer promise wait for it.
            // `release` gives the reference to the engine, which takes over the returned value.
            return firstFrameShown(runtime, windowId).release();
        });
    const qjs::Value then = created.property("then");
    JSValueConst onFulfilled = onCreated.get();
    // Only a fulfilment handler is passed, so a failed creation goes through to the returned
    // promise with its own reason.
    return qjs::Value::checked(ctx, JS_Call(ctx, then.get(), created.get(), 1, &onFulfilled));
}

} // namespace

qjs::Value createScriptWindow(Vorel::Scripting& runtime, JSValueConst options) {
    JSContext* ctx = runtime.contextHandle();
    // All options are read now, on the script's thread; the queued tasks work on this shared copy.
    auto request = std::make_shared<ScriptWindowRequest>(ScriptWindowRequest::read(ctx, options));
    const qjs::Value selector = JS_IsObject(options)
                                    ? qjs::Value::borrow(ctx, options).property("deviceSelector")
                                    : qjs::Value::undefined(ctx);
    qjs::Value created =
        selector.isUndefined() || selector.isNull()
            ? runtime.enqueueAsyncTask([request] { return createOnPreferredDevice(*request); })
            : createWithSelector(runtime, request, selector);
    // Windows of other roles settle as soon as they are created.
    if (request->options.role != TESK_WINDOW_ROLE_LOCK) {
        return created;
    }
    return afterFirstFrame(runtime, created);
}

} // namespace Module
