/*
 * Runs image jobs through one queue per script runtime and shapes their answers. enqueue ties a
 * job to a promise; at its turn the job gives either a finished answer or pixel work for the
 * worker. producing and reading build that pixel work: both compute on the worker and hand back a
 * finishing step, which for a produced image also waits for its texture. The queues sit in a
 * mutex-guarded map keyed by runtime address, each until its runtime clears its state.
 */
#include "images/ImageScriptTasks.h"

#include "app/Logger.h"
#include "compositor/tesk_compositor.h"
#include "images/ImageCalls.h"
#include "images/ImageRefused.h"
#include "scripting/Scripting.h"

#include <map>
#include <mutex>

namespace Vorel::ImageScriptTasks {

namespace {

using QueueMap = std::map<const Scripting*, std::shared_ptr<ImageJobQueue>>;

// Guards the map behind queues(), which does not lock by itself: take this before calling it.
std::mutex queuesMutex;
QueueMap& queues() {
    static QueueMap made;
    return made;
}

// The queue of the runtime's current state, made on its first call; it goes
// with that state, its work stopped or abandoned.
std::shared_ptr<ImageJobQueue> queueFor(Scripting& runtime) {
    std::lock_guard lock(queuesMutex);
    // Indexing inserts an empty pointer for a new runtime, which the branch below fills. The lock
    // is held throughout, so two first calls cannot make two queues.
    std::shared_ptr<ImageJobQueue>& queue = queues()[&runtime];
    if (!queue) {
        queue = ImageJobQueue::create(
            [&runtime](std::function<void()> step) { runtime.enqueueMainThreadTask(std::move(step)); });
        runtime.addClearStateHook([&runtime] {
            std::shared_ptr<ImageJobQueue> gone;
            {
                // The queue is taken out under the lock but closed after its release, so whatever
                // closing sets off can call queueFor without deadlocking.
                std::lock_guard lock(queuesMutex);
                gone = std::move(queues()[&runtime]);
                queues().erase(&runtime);
            }
            if (gone)
                gone->close();
        });
    }
    return queue;
}

} // namespace

qjs::Value enqueue(Scripting& runtime, Begin job) {
    // queueFor runs now, not when the task starts, so the job stays with the queue of the state
    // that made the call.
    return runtime.enqueueDeferredAsyncTask(
        [&runtime, queue = queueFor(runtime),
         job = std::move(job)](std::function<void(AsyncResult)> settle) {
            // A job whose turn comes once the runtime closes is dropped, as a
            // task still queued then would be.
            queue->submit(
                [&runtime, job]() -> Begun {
                    if (!runtime.processThreadTasksAreOpen())
                        return AsyncResult::failure(Scripting::nativeCancelledText);
                    return job();
                },
                std::move(settle));
        });
}

AsyncResult producedKey(const std::optional<std::string>& key) {
    return AsyncResult::success(key.value_or(std::string()));
}

// Only ImageRefused is turned into an answer, a success with an empty key; any other exception
// passes through to the caller.
AsyncResult refusable(const std::function<AsyncResult()>& call) {
    try {
        return call();
    } catch (const ImageRefused& refused) {
        Logger::warn(refused.what());
        return producedKey(std::nullopt);
    }
}

Begun producing(const std::function<std::optional<PendingImage>()>& prepare) {
    // The prepared image leaves through this variable because refusable can only return an
    // AsyncResult. A refusal and an empty result from prepare both leave it unset and answer "".
    std::optional<PendingImage> pending;
    const AsyncResult refusal = refusable([&] {
        pending = prepare();
        return producedKey(std::nullopt);
    });
    if (!pending)
        return refusal;
    return ImageJobQueue::PixelWork(
        [made = std::make_shared<const PendingImage>(std::move(*pending))](
            std::stop_token stop) -> ImageJobQueue::Finish {
            // The extra shared_ptr lets the finishing lambdas be copied without copying pixels,
            // and lets the image be moved out of a const capture. That move empties it, so the
            // later answer can run only once.
            auto image = std::make_shared<std::optional<ImageOps::Image>>(made->make(stop));
            return [made, image]() -> ImageJobQueue::Finished {
                if (!*image)
                    return producedKey(std::nullopt);
                // The answer waits for the texture, which may take frames.
                return ImageJobQueue::LaterAnswer([made, image](ImageJobQueue::Settle answer) {
                    made->storeOverFrames(
                        std::move(**image), [made, answer](std::optional<std::string> failure) {
                            answer(failure ? AsyncResult::failure(std::move(*failure))
                                           : producedKey(made->key()));
                        });
                });
            };
        });
}

// The image must not be null, as it is dereferenced unchecked; callers test it first. The stop
// token is ignored, so a started read runs to its end.
Begun reading(std::shared_ptr<const ImageOps::Image> image, Reading read) {
    return ImageJobQueue::PixelWork(
        [image = std::move(image), read = std::move(read)](std::stop_token) -> ImageJobQueue::Finish {
            return [answer = read(*image)] { return answer; };
        });
}

bool windowLives(std::uint32_t windowId) {
    return tesk_window_exists(windowId);
}

bool sourceStored(const std::string& source) {
    return ImageCalls::exists(source.c_str());
}

} // namespace Vorel::ImageScriptTasks
