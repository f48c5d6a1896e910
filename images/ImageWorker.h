#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace Vorel {

// A thread of its own for pixel work, one task at a time in the order they
// were posted, ten nice levels below the thread that posted first. Closing never waits for it: the running task is asked to
// stop through its token, and one that does not look (a decoder, say) is
// left to finish alone, its thread with it; what it would deliver is
// dropped.
class ImageWorker {
public:
    // What a finished task hands on; run on the worker thread, right after
    // the task, unless the worker was closed meanwhile. Closing waits for a
    // delivery that has begun, so it must be brief.
    using Delivery = std::function<void()>;
    using Task = std::function<Delivery(std::stop_token stop)>;

    ImageWorker();
    // Closes.
    ~ImageWorker();
    ImageWorker(const ImageWorker&) = delete;
    ImageWorker& operator=(const ImageWorker&) = delete;

    // Ignored once closed. The thread starts with the first task.
    void post(Task task);
    // Drops the waiting tasks, stops the running one and returns at once;
    // no delivery begins after it.
    void close();

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    bool started_ = false;
};

} // namespace Vorel
