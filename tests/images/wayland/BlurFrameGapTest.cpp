// A 1920x1080 window of the test compositor that redraws every frame, on
// lavapipe, while a 1080p blur runs as the image queue's job: the longest
// gap between its presents stays near the one it has without the blur, over
// a second of frames or until the blurred image comes back (whose upload is
// the process thread's). This thread is the process thread: it draws,
// presents and runs what the queue hands back, as the engine loop does. It
// stops redrawing before it waits for the blur's end: the worker runs below
// it, and on a loaded machine endless frames would starve it.
#include "WindowImagesFixture.h"

#include "images/ImageCalls.h"
#include "images/ImageJobQueue.h"
#include "images/ImageScriptTasks.h"
#include "images/tesk_image.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace TeskTest {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint64_t framesWhileBlurring = 60;

class BlurFrameGapTest : public WindowImagesFixture {
protected:
    // The longest gap, in ms, between the window's presents while it redraws
    // every frame: from the fifth present, when `start` runs, until `done`
    // holds. Zero when the frames stopped.
    double longestGap(uint32_t id, const std::function<void()>& start,
                      const std::function<bool()>& done) {
        std::uint64_t seen = VulkanLayerEnvironment::calls("vkQueuePresentKHR");
        std::vector<Clock::time_point> presents;
        const bool ended = pumpUntil([&] {
            if (presents.size() > 5 && done())
                return true;
            queueUi(id);
            window(id).needsPresent = true;
            compositor_.presentWindow(id);
            if (const auto now = VulkanLayerEnvironment::calls("vkQueuePresentKHR"); now != seen) {
                seen = now;
                presents.push_back(Clock::now());
                if (presents.size() == 5)
                    start();
            }
            return false;
        });
        double longest = 0;
        for (std::size_t i = 1; ended && i < presents.size(); ++i)
            longest = std::max(
                longest,
                std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
        return longest;
    }
    bool handedBack() {
        std::lock_guard lock(mutex_);
        return !handedBack_.empty();
    }
    void runHandedBack() {
        std::deque<std::function<void()>> steps;
        {
            std::lock_guard lock(mutex_);
            steps.swap(handedBack_);
        }
        for (const auto& step : steps)
            step();
    }

    std::mutex mutex_;
    std::deque<std::function<void()>> handedBack_;
    std::shared_ptr<Vorel::ImageJobQueue> queue_ =
        Vorel::ImageJobQueue::create([this](std::function<void()> step) {
            std::lock_guard lock(mutex_);
            handedBack_.push_back(std::move(step));
        });
};

TEST_F(BlurFrameGapTest, AWindowRedrawingEveryFrameKeepsItsGapsWhileA1080pBlurRuns) {
    const uint32_t id = openWindow(1920, 1080);
    addRoot(id, redBox);
    const TeskImageGradientStop stops[] = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
    ASSERT_EQ(tesk_image_gradient(id, "large", "linear", 1920, 1080, stops, 2, nullptr, 0,
                                  nullptr, false, nullptr, 0),
              1);
    int idleFrames = 0;
    const double idle = longestGap(id, [] {}, [&] { return ++idleFrames > 30; });
    ASSERT_GT(idle, 0.0);
    // Eight passes: many frames' time, on the worker.
    std::string answer;
    std::uint64_t presentsAtStart = 0;
    const auto presented = [] { return VulkanLayerEnvironment::calls("vkQueuePresentKHR"); };
    const double busy = longestGap(
        id,
        [&] {
            presentsAtStart = presented();
            queue_->submit(
                [id] {
                    return Vorel::ImageScriptTasks::producing([id] {
                        return Vorel::ImageCalls::pendingBlur(id, "/ram/large", "blurred", 8, 8,
                                                              false);
                    });
                },
                [&](Vorel::AsyncResult result) { answer = std::get<std::string>(result.value); });
        },
        [&] { return handedBack() || presented() - presentsAtStart >= framesWhileBlurring; });
    ASSERT_TRUE(pumpUntil([&] {
        runHandedBack();
        return !answer.empty();
    }));
    queue_->close();
    EXPECT_EQ(answer, "/ram/blurred");
    ASSERT_GT(busy, 0.0);
    EXPECT_LT(busy / idle, 4.0) << "longest gap " << busy << " ms with the blur, " << idle
                                << " ms without";
}

} // namespace
} // namespace TeskTest
