/*
 * Drives a queue whose jobs begin, may do pixel work on a worker, then finish and settle in the
 * order they were submitted. The queue hands steps to the callback given at creation; the fixture
 * stores them under a mutex, and runUntil() runs them one by one on the test thread. Nothing
 * handed back runs unless a test calls runUntil(), which lets the tests look at the state in
 * between. Results are collected as "name:value" texts, so a single comparison checks both outcome
 * and order.
 */
#include "images/ImageJobQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Vorel::AsyncResult;
using Vorel::ImageJobQueue;

// The test thread is the process thread: it runs what the queue hands back.
class ImageJobQueueTest : public ::testing::Test {
protected:
    // The callback may be called from another thread than the test's, so it only stores the step
    // and wakes the waiter. It uses the mutex, the condition and the deque, which are therefore
    // declared before the queue and outlive it.
    ImageJobQueueTest()
        : queue(ImageJobQueue::create([this](std::function<void()> step) {
            std::lock_guard lock(mutex);
            handedBack.push_back(std::move(step));
            arrived.notify_all();
        })) {}
    // Closes the queue while all the members that its callbacks use still exist.
    ~ImageJobQueueTest() override { queue->close(); }

    // Runs handed-back steps until `done` holds; false when none came in 30 s.
    bool runUntil(const std::function<bool()>& done) {
        while (!done()) {
            std::function<void()> step;
            {
                std::unique_lock lock(mutex);
                // The 30 seconds count anew for each step. The predicate also covers a step that
                // arrived before the wait began.
                if (!arrived.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return !handedBack.empty(); }))
                    return false;
                step = std::move(handedBack.front());
                handedBack.pop_front();
            }
            // Runs with the mutex released: a step may make the queue hand back another one, and
            // the callback takes the same mutex, which can't be locked twice.
            step();
        }
        return true;
    }
    ImageJobQueue::Settle recordAs(std::string name) {
        return [this, name](AsyncResult result) {
            // Expects a string in a successful result; std::get throws for any other type. A
            // failure reads like "begin:failed at begin".
            settled.push_back(name + ":" + (result.ok ? std::get<std::string>(result.value)
                                                      : "failed " + result.error));
        };
    }
    // A job that has its answer at once and needs no worker.
    static ImageJobQueue::Begin answering(std::string value) {
        return [value]() -> ImageJobQueue::Begun { return AsyncResult::success(value); };
    }
    // A job in all three stages: begin returns the pixel work, the work returns the finish step,
    // and the finish step gives the result.
    static ImageJobQueue::Begin working(std::string value) {
        return [value]() -> ImageJobQueue::Begun {
            return ImageJobQueue::PixelWork([value](std::stop_token) -> ImageJobQueue::Finish {
                return [value] { return AsyncResult::success(value); };
            });
        };
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::function<void()>> handedBack;
    std::shared_ptr<ImageJobQueue> queue;
    std::vector<std::string> settled;
};

TEST_F(ImageJobQueueTest, JobsBeginOnlyOnceTheJobsBeforeThemEndedAndSettleInOrder) {
    std::string store = "empty";
    queue->submit(
        [&]() -> ImageJobQueue::Begun {
            return ImageJobQueue::PixelWork([&](std::stop_token) -> ImageJobQueue::Finish {
                // The store is changed in the finish step, not in the work. The next job reads
                // "made" only if it begins after this step has run.
                return [&] {
                    store = "made";
                    return AsyncResult::success(std::string("made"));
                };
            });
        },
        recordAs("make"));
    // Would answer at once, but must find the store as the job before it left it.
    queue->submit([&]() -> ImageJobQueue::Begun { return AsyncResult::success(store); },
                  recordAs("read"));
    queue->submit(working("late"), recordAs("work"));
    queue->submit(answering("last"), recordAs("answer"));
    // Submitting settles nothing on the spot, not even jobs that answer at once.
    EXPECT_TRUE(settled.empty());
    ASSERT_TRUE(runUntil([&] { return settled.size() == 4; }));
    EXPECT_EQ(settled, (std::vector<std::string>{"make:made", "read:made", "work:late",
                                                 "answer:last"}));
}

TEST_F(ImageJobQueueTest, WhatAStepThrowsSettlesItsJobAndTheNextOnesGoOn) {
    // The first three jobs throw at one stage each: begin, work and finish. The fourth shows that
    // the queue goes on.
    queue->submit([]() -> ImageJobQueue::Begun { throw std::runtime_error("at begin"); },
                  recordAs("begin"));
    queue->submit(
        []() -> ImageJobQueue::Begun {
            return ImageJobQueue::PixelWork([](std::stop_token) -> ImageJobQueue::Finish {
                throw std::runtime_error("on the worker");
            });
        },
        recordAs("work"));
    queue->submit(
        []() -> ImageJobQueue::Begun {
            return ImageJobQueue::PixelWork([](std::stop_token) -> ImageJobQueue::Finish {
                return []() -> AsyncResult { throw 7; };
            });
        },
        recordAs("finish"));
    queue->submit(answering("after"), recordAs("next"));
    ASSERT_TRUE(runUntil([&] { return settled.size() == 4; }));
    // The int 7 is no std::exception and carries no text, so its job settles with a fixed message.
    EXPECT_EQ(settled, (std::vector<std::string>{"begin:failed at begin",
                                                 "work:failed on the worker",
                                                 "finish:failed Native exception", "next:after"}));
}

TEST_F(ImageJobQueueTest, ClosingStopsTheRunningWorkAndSettlesNothingMore) {
    std::mutex workMutex;
    std::condition_variable workChanged;
    bool started = false;
    bool stopped = false;
    queue->submit(
        [&]() -> ImageJobQueue::Begun {
            return ImageJobQueue::PixelWork([&](std::stop_token stop) -> ImageJobQueue::Finish {
                std::unique_lock lock(workMutex);
                started = true;
                workChanged.notify_all();
                // Ends only when asked to stop, as a long blur does.
                workChanged.wait(lock, [&] { return stop.stop_requested(); });
                stopped = true;
                workChanged.notify_all();
                return [] { return AsyncResult::success(std::string("stopped work")); };
            });
        },
        recordAs("long"));
    queue->submit(answering("waiting"), recordAs("waiting"));
    {
        std::unique_lock lock(workMutex);
        // Closing must meet work that is already running. No handed-back step is run in this test,
        // so the first job has to reach the worker without one.
        ASSERT_TRUE(workChanged.wait_for(lock, std::chrono::seconds(30), [&] { return started; }));
    }
    // Must return while the work still waits, as the wake-up comes only afterwards.
    queue->close();
    {
        // A stop request doesn't wake a plain condition variable, so the test notifies. Holding
        // the mutex means that the worker is either waiting already or will see the request when
        // it checks, so the wake-up can't be lost.
        std::unique_lock lock(workMutex);
        workChanged.notify_all();
        // Also keeps the locals that the work refers to alive until it is done with them.
        ASSERT_TRUE(workChanged.wait_for(lock, std::chrono::seconds(30), [&] { return stopped; }));
    }
    queue->submit(answering("after closing"), recordAs("after"));
    EXPECT_TRUE(settled.empty());
    // Neither the stopped work, the waiting job nor the one submitted after closing may have
    // handed anything back.
    std::lock_guard lock(mutex);
    EXPECT_TRUE(handedBack.empty());
}

} // namespace
