// The raw keyboard and cursor on the stand-in seat, in a private /dev, with
// the test-platform layer's emulated display:
// - key to callback: from the seat's key command to the focused output's key
//   callback, through the session's wait and pump, over 1,000 keys;
// - repeat timing over 10 s: how late each repeat's callback runs against
//   its deadline (400 ms after the press, then 40 ms after each repeat);
//   the goal is within 2 ms on an idle machine, the wait waking for it;
// - drawCursor per frame while the pointer moves, and how many cursor meshes
//   the session built (the goal: one, at the first draw).

#include "app/SteadyClock.h"
#include "platform/raw/RawOutput.h"
#include "renderer/VulkanRenderer.h"
#include "tests/platform/raw/RawSessionAccess.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tools/raw-seat/SeatControl.h"

#include <linux/input-event-codes.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One raw output holding the keyboard focus, and a keyboard.
class KeyboardSeat {
public:
    KeyboardSeat() {
        TeskTest::enterPrivateDevices();
        TeskTest::writeDeviceFile("dri/card0", "owner any\n"
                                               "connector id=41 type=11 index=1 state=connected size=600x340\n"
                                               "  drm-mode 1920x1080@60 preferred\n"
                                               "  vulkan-mode 1920x1080@60000\n");
        TeskTest::writeDeviceFile("input/event0", "name Keyboard\ncapabilities keyboard\n"
                                                  "property ID_INPUT_KEYBOARD=1\n");
        std::string error;
        output_ = session_->prepare("", std::nullopt, error);
        if (!output_)
            throw std::runtime_error(error);
        Tesk::OutputCallbacks bundle;
        bundle.redraw = [] {};
        bundle.key = [this](std::uint32_t, std::uint32_t, std::uint32_t) { called(); };
        bundle.keyRepeat = [this](std::uint32_t, std::uint32_t) { called(); };
        output_->setCallbacks(std::move(bundle));
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        session_->pump();
        if (!session_->focus(output_))
            throw std::runtime_error("the output took no focus");
    }

    Tesk::RawSession::Impl& impl() { return Tesk::RawSessionAccess::state(*session_); }
    Tesk::RawSession& session() { return *session_; }
    const std::shared_ptr<Tesk::PlatformOutput>& output() const { return output_; }

    // Waits and pumps until `count` callbacks ran; the time of the last.
    double awaitCallbacks(int count) {
        while (callbacks_ < count) {
            session_->wait(wake_, std::nullopt);
            session_->pump();
        }
        return lastCallbackMs_;
    }
    int callbacks() const { return callbacks_; }

private:
    void called() {
        lastCallbackMs_ = Vorel::steadyNowMs();
        ++callbacks_;
    }

    TeskTest::VulkanLayerEnvironment layer_;
    std::shared_ptr<Tesk::RawSession> session_ = std::make_shared<Tesk::RawSession>();
    std::shared_ptr<Tesk::PlatformOutput> output_;
    int wake_ = -1;
    int callbacks_ = 0;
    double lastCallbackMs_ = 0.0;
};

KeyboardSeat& seat() {
    // Never destroyed: its teardown would write traces to streams the
    // process has already destroyed at exit.
    static KeyboardSeat* const shared = new KeyboardSeat;
    return *shared;
}

void key(bool pressed) {
    if (TeskRawSeat::key("event0", KEY_B, pressed).reached != 1)
        throw std::runtime_error("the key reached no context");
}

void KeyToCallback(benchmark::State& state) {
    KeyboardSeat& keyboard = seat();
    std::vector<double> latencies;
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < 1000; ++i) {
            const double sent = Vorel::steadyNowMs();
            key(i % 2 == 0);
            latencies.push_back(keyboard.awaitCallbacks(keyboard.callbacks() + 1) - sent);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["median_us"] = latencies[latencies.size() / 2] * 1000.0;
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100] * 1000.0;
    state.counters["max_us"] = latencies.back() * 1000.0;
}
BENCHMARK(KeyToCallback)->Iterations(1)->Unit(benchmark::kMillisecond);

void RepeatTiming(benchmark::State& state) {
    KeyboardSeat& keyboard = seat();
    Tesk::RawSession::Impl& impl = keyboard.impl();
    for (auto _ : state) {
        key(true);
        keyboard.awaitCallbacks(keyboard.callbacks() + 1);
        const double end = Vorel::steadyNowMs() + 10000.0;
        double total = 0.0;
        double worst = 0.0;
        int repeats = 0;
        while (Vorel::steadyNowMs() < end) {
            const double deadline = impl.keys.nextRepeat().value();
            const double late = keyboard.awaitCallbacks(keyboard.callbacks() + 1) - deadline;
            total += late;
            worst = std::max(worst, late);
            ++repeats;
        }
        key(false);
        keyboard.awaitCallbacks(keyboard.callbacks() + 1);
        state.counters["repeats"] = repeats;
        state.counters["mean_late_ms"] = total / repeats;
        state.counters["worst_late_ms"] = worst;
    }
}
BENCHMARK(RepeatTiming)->Iterations(1)->Unit(benchmark::kSecond);

void DrawCursorWhileMoving(benchmark::State& state) {
    KeyboardSeat& keyboard = seat();
    Tesk::RawSession::Impl& impl = keyboard.impl();
    Vorel::VulkanRenderer renderer;
    impl.cursorVisible = true;
    float x = 0.0f;
    for (auto _ : state) {
        x = x < 1900.0f ? x + 1.0f : 0.0f;
        impl.pointerPosition = Point(x, 500.0f);
        keyboard.session().drawCursor(keyboard.output(), renderer);
    }
    state.counters["model_builds"] = static_cast<double>(impl.cursors.builds());
}
BENCHMARK(DrawCursorWhileMoving)->Unit(benchmark::kNanosecond);

} // namespace
