// Raw pointer input under load: the stand-in seat's mouse moves at 1,000
// relative motions a second for 5 s over two raw windows of the compositor
// (640x480 at 60 Hz each, side by side), in a private /dev with the
// test-platform layer's emulated displays. Each motion asks both outputs
// for a redraw; the windows present only when their outputs' schedules
// allow. Counters:
// - main_cpu_ms: CPU time of the main thread (input, drawing, presenting);
// - frames_a, frames_b: frames presented per window (bounded near 300 by
//   the 60 Hz schedules, not by the 5,000 events);
// - samples: move samples that reached window A's recogniser;
// - latency_median_us, latency_p99_us: from the motion's injection (the
//   libinput event time) to its sample reaching window A's recogniser.

#include "app/SteadyClock.h"
#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "effects/EffectBackends.h"
#include "platform/raw/RawSession.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/ui/HitTargetBox.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tools/raw-seat/SeatControl.h"
#include "ui/InputKind.h"
#include "ui/UiRegistry.h"

#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr const char* twoDisplays = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 640x480@60 preferred
  vulkan-mode 640x480@60000
connector id=42 type=11 index=2 state=connected size=600x340
  drm-mode 640x480@60 preferred
  vulkan-mode 640x480@60000
)";

constexpr int motionsPerSecond = 1000;
constexpr int seconds = 5;

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Two raw windows of a compositor on the stand-in seat, each with a UI
// whose one element covers it and hears hover.
class TwoRawWindows {
public:
    TwoRawWindows() {
        TeskTest::writeDeviceFile("dri/card0", twoDisplays);
        TeskTest::writeDeviceFile("input/event0", "name Mouse\ncapabilities pointer\n");
        Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
        compositor_.rawSessionFactory = [](const std::string& ttyPath) {
            return std::make_shared<Tesk::RawSession>(ttyPath);
        };
        for (uint32_t& id : windows_) {
            TeskWindowCreateOptions options{};
            options.role = TESK_WINDOW_ROLE_RAW;
            options.display = "";
            id = tesk_create_window(&options);
            if (id == 0) {
                throw std::runtime_error("no raw window");
            }
            watch(id);
        }
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~TwoRawWindows() {
        compositor_.cleanup();
        close(wake_);
        TeskTest::removeDeviceFile("input/event0");
    }

    // Whether a window has a frame to draw or present.
    bool busy() {
        return std::any_of(windows_.begin(), windows_.end(), [&](uint32_t id) {
            const Vorel::Window& window = *compositor_.getWindow(id);
            return window.redrawWanted || window.needsPresent;
        });
    }
    // One pass of what the main loop does: wait, input, draw, present.
    void pass(std::array<int, 2>& frames) {
        // Frames fall due by the outputs' periods, which no event announces.
        compositor_.waitForEvents(wake_, busy() ? std::optional<double>(0.001) : std::nullopt);
        compositor_.processInputEvents();
        for (std::size_t index = 0; index < windows_.size(); ++index) {
            Vorel::Window& window = *compositor_.getWindow(windows_[index]);
            if (window.redrawWanted) {
                window.redrawWanted = false;
                const auto ui = registry_.get(windows_[index]);
                ui->prepareAndComputeCombinedHash(Vorel::steadyNowMs());
                ui->drawPrepared(*window.renderer);
                window.needsPresent = true;
            }
            if (window.needsPresent) {
                compositor_.presentWindow(windows_[index]);
                frames[index] += window.needsPresent ? 0 : 1;
            }
        }
    }
    // Wakes a wait blocked without a timeout.
    void wake() const { eventfd_write(wake_, 1); }

    std::vector<double> latenciesMs;

private:
    void watch(uint32_t id) {
        const Vorel::Window& target = *compositor_.getWindow(id);
        auto ui = registry_.ensure(id, target.width, target.height);
        Vorel::UiElement& box = *ui->findElement(TeskTest::addHitTargetBox(
            *ui, static_cast<float>(target.width), static_cast<float>(target.height)));
        const bool measured = id == windows_[0];
        box.handlers[Vorel::kindIndex(Vorel::InputKind::Hover)] = [this, measured](
                                                                       const Vorel::InputEvent& event) {
            if (measured && event.phase == "move") {
                latenciesMs.push_back(Vorel::steadyNowMs() - event.timestamp);
            }
        };
    }

    TeskTest::VulkanLayerEnvironment layer_;
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
    Vorel::UiRegistry registry_;
    TeskGlobal::ScopedServices services_{{&assets_, nullptr, nullptr, &compositor_, &registry_}};
    std::array<uint32_t, 2> windows_{};
    int wake_ = -1;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0.0;
    }
    const auto at = values.begin() + static_cast<std::ptrdiff_t>(fraction * (values.size() - 1));
    std::nth_element(values.begin(), at, values.end());
    return *at;
}

void RelativeMotionOverTwoRawWindows(benchmark::State& state) {
    TeskTest::enterPrivateDevices();
    TwoRawWindows windows;
    // Onto window A, away from its edges.
    TeskRawSeat::motion("event0", 320, 240);
    std::array<int, 2> frames{};
    do {
        windows.pass(frames);
    } while (windows.busy());
    for (auto _ : state) {
        windows.latenciesMs.clear();
        frames = {};
        std::atomic<bool> injecting{true};
        // Paces the motions; the main loop below never waits for it.
        std::thread injector([&] {
            const auto start = std::chrono::steady_clock::now();
            for (int index = 0; index < motionsPerSecond * seconds; ++index) {
                std::this_thread::sleep_until(start + std::chrono::microseconds(1000 * index));
                TeskRawSeat::motion("event0", index % 2 == 0 ? 1 : -1, 0);
            }
            injecting = false;
            windows.wake();
        });
        const double cpuStart = threadCpuMs();
        while (injecting) {
            windows.pass(frames);
        }
        windows.pass(frames);
        const double cpu = threadCpuMs() - cpuStart;
        injector.join();
        state.counters["main_cpu_ms"] = cpu;
        state.counters["frames_a"] = frames[0];
        state.counters["frames_b"] = frames[1];
        state.counters["samples"] = static_cast<double>(windows.latenciesMs.size());
        state.counters["latency_median_us"] = percentile(windows.latenciesMs, 0.5) * 1e3;
        state.counters["latency_p99_us"] = percentile(windows.latenciesMs, 0.99) * 1e3;
    }
}
BENCHMARK(RelativeMotionOverTwoRawWindows)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
