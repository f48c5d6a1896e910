#include "images/ImageWorker.h"

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace Vorel {

// Held by the worker and by its thread, which may outlive it.
struct ImageWorker::Shared {
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<Task> tasks;
    std::stop_source stop;
    bool closed = false;
};

ImageWorker::ImageWorker()
    : shared_(std::make_shared<Shared>()) {}

ImageWorker::~ImageWorker() {
    close();
}

void ImageWorker::post(Task task) {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed)
            return;
        shared_->tasks.push_back(std::move(task));
    }
    shared_->posted.notify_one();
    if (!started_) {
        started_ = true;
        // Detached: closing must not wait for a task that ignores its token.
        std::thread(run, shared_).detach();
    }
}

void ImageWorker::close() {
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->closed)
            return;
        shared_->closed = true;
        shared_->tasks.clear();
    }
    shared_->stop.request_stop();
    shared_->posted.notify_one();
}

namespace {

// The next task, or none once closed.
template <class Shared>
std::optional<ImageWorker::Task> nextWorkerTask(Shared& shared) {
    std::unique_lock lock(shared.mutex);
    shared.posted.wait(lock, [&] { return shared.closed || !shared.tasks.empty(); });
    if (shared.closed)
        return std::nullopt;
    ImageWorker::Task task = std::move(shared.tasks.front());
    shared.tasks.pop_front();
    return task;
}

// Ten nice levels below the thread that started it (the process thread):
// on a busy machine the frames come first and the pixel work takes what is
// left. Lowering a thread's own priority needs no privilege.
void runBelowTheFrameLoop() {
    constexpr int lowerBy = 10;
    constexpr int lowest = 19;
    const int started = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, 0, std::min(started + lowerBy, lowest));
}

template <class Shared>
void deliverUnlessClosed(Shared& shared, const ImageWorker::Delivery& delivery) {
    std::lock_guard lock(shared.mutex);
    if (!shared.closed && delivery)
        delivery();
}

} // namespace

void ImageWorker::run(const std::shared_ptr<Shared>& shared) {
    runBelowTheFrameLoop();
    const std::stop_token stop = shared->stop.get_token();
    while (std::optional<Task> task = nextWorkerTask(*shared)) {
        const Delivery delivery = (*task)(stop);
        task.reset();
        deliverUnlessClosed(*shared, delivery);
    }
}

} // namespace Vorel
