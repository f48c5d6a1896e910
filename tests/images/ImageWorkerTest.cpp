#include "images/ImageWorker.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// What the worker's tasks and deliveries report, read by the test thread.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> delivered;
    std::vector<std::thread::id> threads;
    // The nice value of the thread that delivered.
    std::vector<int> niceness;
    bool stopSeen = false;
    bool released = false;
    bool blocked = false;

    void deliver(int value) {
        std::lock_guard lock(mutex);
        delivered.push_back(value);
        threads.push_back(std::this_thread::get_id());
        niceness.push_back(getpriority(PRIO_PROCESS, 0));
        changed.notify_all();
    }
    template <class Condition>
    bool waitFor(Condition condition) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), condition);
    }
};

Vorel::ImageWorker::Task reporting(const std::shared_ptr<Reports>& reports, int value) {
    return [reports, value](std::stop_token) -> Vorel::ImageWorker::Delivery {
        return [reports, value] { reports->deliver(value); };
    };
}

// A task that neither ends nor looks at its token until the test releases
// it, as a decoder would; it notes whether a stop was asked meanwhile.
Vorel::ImageWorker::Task blocking(const std::shared_ptr<Reports>& reports) {
    return [reports](std::stop_token stop) -> Vorel::ImageWorker::Delivery {
        std::unique_lock lock(reports->mutex);
        reports->blocked = true;
        reports->changed.notify_all();
        reports->changed.wait(lock, [&] { return reports->released; });
        reports->stopSeen = stop.stop_requested();
        reports->changed.notify_all();
        return [reports] { reports->deliver(-1); };
    };
}

TEST(ImageWorkerTest, TasksRunAndDeliverInOrderOnOneThreadOfTheirOwnBelowTheCallersPriority) {
    auto reports = std::make_shared<Reports>();
    Vorel::ImageWorker worker;
    for (int value = 0; value < 20; ++value)
        worker.post(reporting(reports, value));
    ASSERT_TRUE(reports->waitFor([&] { return reports->delivered.size() == 20; }));
    std::lock_guard lock(reports->mutex);
    for (int value = 0; value < 20; ++value)
        EXPECT_EQ(reports->delivered[static_cast<std::size_t>(value)], value);
    EXPECT_NE(reports->threads.front(), std::this_thread::get_id());
    EXPECT_EQ(std::count(reports->threads.begin(), reports->threads.end(), reports->threads.front()),
              20);
    // Frames before pixel work on a busy machine.
    const int callers = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(reports->niceness.front(), std::min(callers + 10, 19)) << "the caller's is " << callers;
}

TEST(ImageWorkerTest, ClosingReturnsWhileATaskIgnoresItsTokenAndDropsWhatFollows) {
    auto reports = std::make_shared<Reports>();
    {
        Vorel::ImageWorker worker;
        worker.post(blocking(reports));
        worker.post(reporting(reports, 1));
        ASSERT_TRUE(reports->waitFor([&] { return reports->blocked; }));
        // Returns with the task still blocked: closing does not wait for it.
        worker.close();
        worker.post(reporting(reports, 2));
    }
    {
        std::lock_guard lock(reports->mutex);
        reports->released = true;
        reports->changed.notify_all();
    }
    ASSERT_TRUE(reports->waitFor([&] { return reports->stopSeen; }));
    // Neither the abandoned task's delivery nor a task after it arrives; the
    // worker thread ends by itself, holding only what it shares with them.
    std::lock_guard lock(reports->mutex);
    EXPECT_TRUE(reports->delivered.empty());
}

} // namespace
