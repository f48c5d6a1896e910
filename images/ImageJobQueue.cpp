/*
 * Takes jobs one at a time from submit through begin, optional pixel work on the worker, and end,
 * to settle. working_ is true from the posting of pixel work until settleAndGoOn, and it holds
 * back the jobs behind. Results return to the process thread through handBack, carrying a weak
 * pointer to the queue, so one that arrives after the queue is gone or closed is dropped
 * unsettled.
 */
#include "images/ImageJobQueue.h"

#include "scripting/Scripting.h"

#include <exception>

namespace Vorel {

namespace {

// Nothing a step throws leaves here: it becomes the answer's failure.
template <class Step>
auto guardedStep(Step&& step) -> decltype(step()) {
    // The result has the step's own type, so that type must be constructible from AsyncResult, as
    // Begun and Finished are.
    try {
        return step();
    } catch (const std::exception& failure) {
        return AsyncResult::failure(failure.what());
    } catch (...) {
        return AsyncResult::failure(Scripting::nativeExceptionText);
    }
}

} // namespace

std::shared_ptr<ImageJobQueue> ImageJobQueue::create(HandBack handBack) {
    // The queue must be owned by a shared_ptr, or weak_from_this would give an empty pointer and
    // products would be dropped.
    return std::shared_ptr<ImageJobQueue>(new ImageJobQueue(std::move(handBack)));
}

ImageJobQueue::ImageJobQueue(HandBack handBack)
    : handBack_(std::move(handBack)) {}

void ImageJobQueue::submit(Begin begin, Settle settle) {
    if (closed_)
        return;
    waiting_.push_back({std::move(begin), std::move(settle)});
    beginWaitingJobs();
}

void ImageJobQueue::close() {
    closed_ = true;
    waiting_.clear();
    worker_.close();
}

void ImageJobQueue::beginWaitingJobs() {
    while (!working_ && !closed_ && !waiting_.empty()) {
        // Taken out before it runs, because begin or settle may call submit or close, which change
        // waiting_.
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        Begun begun = guardedStep([&] { return job.begin(); });
        if (PixelWork* work = std::get_if<PixelWork>(&begun))
            startPixelWork(std::move(*work), std::move(job.settle));
        else
            job.settle(std::move(std::get<AsyncResult>(begun)));
    }
}

void ImageJobQueue::startPixelWork(PixelWork work, Settle settle) {
    working_ = true;
    worker_.post([work = std::move(work), settle = std::move(settle), handBack = handBack_,
                  queue = weak_from_this()](std::stop_token stop) -> ImageWorker::Delivery {
        Finish finish;
        const AsyncResult made = guardedStep([&] {
            finish = work(stop);
            return AsyncResult::success();
        });
        // A failure travels as a finish of its own, so it takes the same way back as a product and
        // also frees the queue for the next job.
        if (!made.ok)
            finish = [made] { return made; };
        return [finish = std::move(finish), settle, handBack, queue]() mutable {
            handBack([finish = std::move(finish), settle, queue] {
                if (const std::shared_ptr<ImageJobQueue> alive = queue.lock())
                    alive->end(finish, settle);
            });
        };
    });
}

void ImageJobQueue::end(const Finish& finish, const Settle& settle) {
    if (closed_)
        return;
    Finished finished = guardedStep([&]() -> Finished { return finish(); });
    if (const LaterAnswer* later = std::get_if<LaterAnswer>(&finished))
        answerLater(*later, settle);
    else
        settleAndGoOn(settle, std::move(std::get<AsyncResult>(finished)));
}

void ImageJobQueue::answerLater(const LaterAnswer& later, const Settle& settle) {
    // Handed back like the product, so that the answer never runs inside
    // whatever gives it.
    const AsyncResult started = guardedStep([&] {
        later([settle, handBack = handBack_, queue = weak_from_this()](AsyncResult answer) {
            handBack([settle, queue, answer = std::move(answer)]() mutable {
                if (const std::shared_ptr<ImageJobQueue> alive = queue.lock())
                    alive->settleAndGoOn(settle, std::move(answer));
            });
        });
        return AsyncResult::success();
    });
    // A start that threw is settled here; otherwise working_ would stay true and the jobs behind
    // would wait for good.
    if (!started.ok)
        settleAndGoOn(settle, started);
}

void ImageJobQueue::settleAndGoOn(const Settle& settle, AsyncResult answer) {
    if (closed_)
        return;
    // Cleared before settle, so that a submit made inside it can begin the job at the front.
    working_ = false;
    settle(std::move(answer));
    beginWaitingJobs();
}

} // namespace Vorel
