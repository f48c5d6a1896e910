// Raw windows of the process's compositor on the stand-in seat, in a private
// /dev, shown on the test-platform layer's emulated 1920x1080 displays:
// - tesk_create_window of a raw window to its first frame in the scanout;
// - presents per second of a window asked to redraw on every tick (polled
//   each millisecond) over 5 s, at 60000 and 59940 mHz; goal: the mode's
//   rate within one frame; "phase_p95_ms" is how far (95th percentile) the
//   presents' places in the period stray from their usual place: the phase
//   is kept when that stays at the polling's millisecond or so, skipped
//   periods included;
// - a static window over 5 s: frames, wake-ups of the compositor's wait
//   (the end of the window counts as none) and CPU; goal: no frame and no
//   wake-up;
// - a VT switch away and back until the next frame is in the scanout.

#include "app/TeskGlobal.h"
#include "assets/Assets.h"
#include "compositor/Compositor.h"
#include "compositor/tesk_compositor.h"
#include "effects/EffectBackends.h"
#include "platform/raw/RawSession.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tools/raw-seat/SeatControl.h"

#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* displays = R"(owner any
connector id=41 type=11 index=1 state=connected size=600x340
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@60000
connector id=42 type=11 index=2 state=connected size=600x340
  drm-mode 1920x1080@60 preferred
  vulkan-mode 1920x1080@59940
)";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// How far the 95th percentile of `offsets` (places in a period of
// `period` ms) lies from their median, around the period's circle.
double phaseSpreadP95(std::vector<double> offsets, double period) {
    std::sort(offsets.begin(), offsets.end());
    const double median = offsets[offsets.size() / 2];
    std::vector<double> spread;
    for (const double offset : offsets) {
        const double apart = std::fabs(offset - median);
        spread.push_back(std::min(apart, period - apart));
    }
    std::sort(spread.begin(), spread.end());
    return spread[spread.size() * 95 / 100];
}

// The compositor and its services, with raw sessions on the stand-in seat.
class RawRig {
public:
    RawRig() {
        TeskTest::enterPrivateDevices();
        TeskTest::writeDeviceFile("dri/card0", displays);
        layer_.cards();
        Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
        compositor_.rawSessionFactory = [](const std::string& ttyPath) {
            return std::make_shared<Tesk::RawSession>(ttyPath);
        };
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~RawRig() {
        compositor_.cleanup();
        close(wake_);
    }

    uint32_t open(uint32_t connector) {
        const std::string id = displayId(connector);
        TeskWindowCreateOptions options{};
        options.role = TESK_WINDOW_ROLE_RAW;
        options.display = id.c_str();
        const uint32_t window = tesk_create_window(&options);
        if (window == 0)
            throw std::runtime_error("no raw window");
        return window;
    }
    void close(uint32_t window) {
        tesk_destroy_window(window);
        compositor_.processInputEvents();
    }

    std::filesystem::path picture(uint32_t connector) {
        return layer_.cards().picture("card0", connector);
    }
    long presents(uint32_t connector) {
        std::ifstream state(layer_.cards().state("card0", connector));
        for (std::string line; std::getline(state, line);) {
            if (line.starts_with("presents="))
                return std::stol(line.substr(9));
        }
        return 0;
    }

    // One pass of a tick that presents only what the window has pending.
    void tick(uint32_t window) {
        compositor_.processInputEvents();
        compositor_.presentWindow(window);
    }
    // One pass of a tick that asks the window for a frame.
    bool redraw(uint32_t window) {
        compositor_.processInputEvents();
        Vorel::Window* record = compositor_.getWindow(window);
        record->needsPresent = true;
        compositor_.presentWindow(window);
        return !record->needsPresent;
    }
    bool wait(std::optional<double> seconds) { return compositor_.waitForEvents(wake_, seconds); }
    // Redraws until the connector's picture is written again.
    void untilShown(uint32_t window, uint32_t connector) {
        while (!std::filesystem::exists(picture(connector))) {
            redraw(window);
            wait(0.001);
        }
    }
    Tesk::RawSession& session() {
        return dynamic_cast<Tesk::RawSession&>(*compositor_.rawSession.lock());
    }

private:
    std::string displayId(uint32_t connector) {
        std::string error;
        for (const auto& display : Tesk::RawSession().discover(error)) {
            if (display.name == (connector == 41 ? "HDMI-A-1" : "HDMI-A-2"))
                return display.id;
        }
        throw std::runtime_error("no display: " + error);
    }

    TeskTest::VulkanLayerEnvironment layer_;
    Vorel::Assets assets_;
    Tesk::Compositor compositor_{assets_};
    TeskGlobal::ScopedServices services_{{&assets_, nullptr, nullptr, &compositor_, nullptr}};
    int wake_ = -1;
};

RawRig& rig() {
    static RawRig shared;
    return shared;
}

void CreateToFirstFrame(benchmark::State& state) {
    RawRig& raw = rig();
    for (auto _ : state) {
        std::filesystem::remove(raw.picture(41));
        const auto start = Clock::now();
        const uint32_t window = raw.open(41);
        raw.untilShown(window, 41);
        state.SetIterationTime(msSince(start) / 1000.0);
        state.PauseTiming();
        raw.close(window);
        state.ResumeTiming();
    }
}
BENCHMARK(CreateToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void PresentsPerSecond(benchmark::State& state) {
    RawRig& raw = rig();
    const auto connector = static_cast<uint32_t>(state.range(0));
    const double period = 1e6 / (connector == 41 ? 60000.0 : 59940.0);
    constexpr double seconds = 5.0;
    for (auto _ : state) {
        const uint32_t window = raw.open(connector);
        raw.untilShown(window, connector);
        const long before = raw.presents(connector);
        const auto start = Clock::now();
        std::optional<double> first;
        std::vector<double> lateness;
        while (msSince(start) < seconds * 1000.0) {
            // When the compositor saw the tick, before the frame was rendered.
            const double at = msSince(start);
            if (raw.redraw(window)) {
                if (!first)
                    first = at;
                lateness.push_back(std::fmod(at - *first, period));
            }
            raw.wait(0.001);
        }
        state.counters["presents_per_s"] = (raw.presents(connector) - before) / seconds;
        state.counters["mode_hz"] = 1000.0 / period;
        state.counters["phase_p95_ms"] = phaseSpreadP95(lateness, period);
        raw.close(window);
    }
}
BENCHMARK(PresentsPerSecond)->Arg(41)->Arg(42)->Iterations(1)->Unit(benchmark::kSecond);

void StaticWindowIdle(benchmark::State& state) {
    RawRig& raw = rig();
    constexpr double seconds = 5.0;
    for (auto _ : state) {
        const uint32_t window = raw.open(41);
        raw.untilShown(window, 41);
        const long before = raw.presents(41);
        const double cpuBefore = cpuSeconds();
        const auto start = Clock::now();
        int wakeups = 0;
        for (double left = seconds; left > 0.0; left = seconds - msSince(start) / 1000.0) {
            raw.wait(left);
            raw.tick(window);
            ++wakeups;
        }
        state.counters["frames"] = static_cast<double>(raw.presents(41) - before);
        state.counters["wakeups"] = wakeups - 1;
        state.counters["cpu_ms"] = (cpuSeconds() - cpuBefore) * 1000.0;
        raw.close(window);
    }
}
BENCHMARK(StaticWindowIdle)->Iterations(1)->Unit(benchmark::kSecond);

void SwitchAwayAndBackToFrame(benchmark::State& state) {
    RawRig& raw = rig();
    const uint32_t window = raw.open(41);
    raw.untilShown(window, 41);
    for (auto _ : state) {
        TeskRawSeat::switchVt(2);
        while (raw.session().active()) {
            raw.wait(std::nullopt);
            raw.tick(window);
        }
        std::filesystem::remove(raw.picture(41));
        const auto start = Clock::now();
        TeskRawSeat::switchVt(1);
        raw.untilShown(window, 41);
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    raw.close(window);
}
BENCHMARK(SwitchAwayAndBackToFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace
