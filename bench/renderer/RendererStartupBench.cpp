// Time from renderer construction to its first presented frame on lavapipe,
// split by bring-up step, for a first renderer and a second one beside it in
// the same process. A small driver rather than a Google Benchmark: each run
// needs its own compositor window. Runs on a private headless compositor
// through the test-platform layer (lavapipe lacks present wait); no
// validation layer.
//
//   renderer_startup_bench [runs]

#include "app/Profiler.h"
#include "effects/EffectBackends.h"
#include "renderer/VulkanRenderer.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestSurface.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Timings = std::map<std::string, double>;

constexpr int width = 1280;
constexpr int height = 32;
constexpr std::uint64_t waitNs = 5'000'000'000;

// The names are the keys into the timings as well as the printed rows, in this order. A name that
// nothing has timed reads as 0 rather than failing, because the lookup in main() inserts it.
const std::vector<std::string> steps{"instance",   "device",    "swapchain",
                                     "renderPass", "pipelines", "targets",
                                     "resources",  "frame",     "total"};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The frame loop's first frame, presented and on the display.
bool presentFirstFrame(Vorel::VulkanRenderer& renderer) {
    // An ok result alone does not count: the frame must have reached the presentation stage, and
    // its present must then complete within waitNs, 5 s.
    const Vorel::RendererResult result = renderer.render();
    return result.ok() && result.stage == Vorel::RendererStage::Presentation &&
           renderer.window_backend->waitForLastPresent(waitNs) == VK_SUCCESS;
}

// One renderer from construction to its first presented frame.
struct StartedRenderer {
    std::unique_ptr<Vorel::VulkanRenderer> renderer;
    VkInstance instance = VK_NULL_HANDLE;
    Timings timings;

    // Members are destroyed only after this body has run, so the renderer is reset by hand to go
    // before the instance it was built on. Either may still be null after a failed start.
    ~StartedRenderer() {
        renderer.reset();
        if (instance)
            vkDestroyInstance(instance, nullptr);
    }
};

// Turns the counter's total from microseconds into milliseconds: 2500 becomes 2.5. Without a
// matching counter on the "renderer" thread the result is 0.
double counterMs(const Vorel::ProfileSnapshot& snapshot, const std::string& name) {
    for (const auto& counter : snapshot.counters) {
        if (counter.thread == "renderer" && counter.name == name)
            return counter.totalUs / 1000.0;
    }
    return 0.0;
}

bool start(StartedRenderer& started, TeskTest::TestToplevel& window) {
    // Counters are process-wide, so without this the second renderer's steps would include the
    // first one's.
    Vorel::Profiler::instance().reset();
    const auto begin = Clock::now();
    started.instance = Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
    if (!started.instance)
        return false;
    const VkSurfaceKHR surface =
        TeskTest::VulkanTestSurface(started.instance, window.display(), window.surface()).release();
    // Covers creating the surface as well as the instance.
    started.timings["instance"] = msSince(begin);
    started.renderer = std::make_unique<Vorel::VulkanRenderer>();
    const Vorel::RendererResult result = started.renderer->initialize(
        started.instance, surface, {}, width, height, 0, VK_NULL_HANDLE, nullptr);
    if (!result.ok()) {
        std::fprintf(stderr, "bring-up failed: %s\n", result.message.c_str());
        return false;
    }
    const auto frameStart = Clock::now();
    if (!presentFirstFrame(*started.renderer))
        return false;
    started.timings["frame"] = msSince(frameStart);
    // Counted from `begin`, so it also holds time that no single step accounts for; the steps need
    // not add up to it.
    started.timings["total"] = msSince(begin);
    const Vorel::ProfileSnapshot snapshot = Vorel::Profiler::instance().snapshot();
    for (const char* step :
         {"device", "swapchain", "renderPass", "pipelines", "targets", "resources"})
        started.timings[step] = counterMs(snapshot, step);
    return true;
}

// Takes a copy to sort and needs at least one value. With an even count it picks the upper middle
// one: index 2 of 4.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Text that is no number gives 0 from atoi and so becomes 1 run, which keeps median() from
    // getting an empty list.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    Vorel::Profiler::instance().setEnabled(true);

    std::map<std::string, std::vector<double>> first;
    std::map<std::string, std::vector<double>> second;
    for (int run = 0; run < runs; ++run) {
        // The windows are declared before the renderers so that they outlive them: destruction
        // runs b, a, then the windows.
        TeskTest::TestToplevel firstWindow("bench-first");
        TeskTest::TestToplevel secondWindow("bench-second");
        StartedRenderer a;
        StartedRenderer b;
        // `a` stays alive while `b` starts, which makes `b` the second renderer beside it. One
        // failure ends the program without printing the earlier runs.
        if (!start(a, firstWindow) || !start(b, secondWindow)) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        for (const auto& step : steps) {
            first[step].push_back(a.timings[step]);
            second[step].push_back(b.timings[step]);
        }
    }
    std::printf("median of %d runs, milliseconds, %dx%d window\n", runs, width, height);
    std::printf("%-12s %10s %10s\n", "step", "first", "second");
    for (const auto& step : steps)
        std::printf("%-12s %10.2f %10.2f\n", step.c_str(), median(first[step]),
                    median(second[step]));
    return 0;
}
