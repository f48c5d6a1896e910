// CPU time of the calling thread to draw one frame of N boxes on lavapipe,
// from the renderables queueing their draws through the window's draw target
// to the frame's submission and presentation: static boxes (meshes already
// on the device), animated boxes (each moves every frame; the meshes stay as
// they are), recoloured boxes (each changes colour every frame, which its
// draw carries: the meshes stay as they are), a UI tree of as many elements
// whose boxes run a looping move animation (preparation, drawing and
// recording, the UI's frame), and an unchanged frame of such a tree without
// animations (what the engine does then: preparation and the state hash,
// which decides that nothing is drawn). Lavapipe rasterises and executes on
// threads of its own, which the thread CPU time leaves out: the
// counters cpu_ms:NAME give every thread's CPU per frame (the calling thread
// as "caller", threads of one name summed) and cpu_ms:all their sum. The
// window and the boxes are tiny so that the GPU side stays small. Runs on a
// private headless compositor through the test-platform layer (lavapipe
// lacks present wait); no validation layer.

#include "bench/process/ThreadActivity.h"
#include "bench/scene/BobbingAnimation.h"
#include "effects/EffectBackends.h"
#include "renderer/VulkanRenderer.h"
#include "scene/Box.h"
#include "scene/RendererDrawTarget.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestSurface.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"
#include "ui/UserInterface.h"

#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

namespace {

constexpr int windowSize = 64;
// TESK_BENCH_FRAMES overrides the frames per run: the difference between two
// runs under callgrind gives the instructions of one frame.
const int frames = [] {
    const char* const set = std::getenv("TESK_BENCH_FRAMES");
    return set ? std::max(1, std::atoi(set)) : 200;
}();

// A renderer on one window, for the whole run.
class BenchWindow {
public:
    BenchWindow() {
        Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
        instance_ = Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
        if (!instance_)
            throw std::runtime_error("no Vulkan instance");
        const VkSurfaceKHR surface =
            TeskTest::VulkanTestSurface(instance_, window_.display(), window_.surface()).release();
        renderer_.initialize(instance_, surface, {}, windowSize, windowSize, 0, VK_NULL_HANDLE,
                             nullptr);
        if (!renderer_.can_render())
            throw std::runtime_error("renderer bring-up failed");
    }
    ~BenchWindow() {
        renderer_.cleanup();
        vkDestroyInstance(instance_, nullptr);
    }

    Vorel::VulkanRenderer& renderer() { return renderer_; }

private:
    struct ExportedCompositor : TeskTest::HeadlessCompositor {
        ExportedCompositor() { exportEnvironment(); }
    };
    ExportedCompositor compositor_;
    TeskTest::VulkanLayerEnvironment layer_;
    TeskTest::TestToplevel window_{"renderer-bench"};
    VkInstance instance_ = VK_NULL_HANDLE;
    Vorel::VulkanRenderer renderer_;
};

BenchWindow& benchWindow() {
    static BenchWindow window;
    return window;
}

// One-pixel boxes spread over the window.
std::vector<std::unique_ptr<Vorel::Box>> boxes(int count) {
    std::vector<std::unique_ptr<Vorel::Box>> made;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % windowSize);
        const float y = static_cast<float>(i / windowSize % windowSize);
        made.push_back(std::make_unique<Vorel::Box>(AABB(Point(0, 0), Point(1, 1)), 0.0f, 1,
                                                    glm::vec4(1, 1, 1, 1)));
        made.back()->setPosition(x, y);
    }
    return made;
}

// CPU of every thread of the process from its making to report(), per
// iteration, as counters of the benchmark.
class ThreadCpu {
public:
    ThreadCpu() {
        for (const ThreadActivity& thread : ThreadActivity::read(getpid()))
            startNs_[thread.tid] = thread.cpuNs;
    }

    void report(benchmark::State& state) const {
        std::map<std::string, double> msByName;
        for (const ThreadActivity& thread : ThreadActivity::read(getpid())) {
            const auto start = startNs_.find(thread.tid);
            const std::uint64_t from = start == startNs_.end() ? 0 : start->second;
            const double ms = static_cast<double>(thread.cpuNs - from) / 1e6;
            msByName[thread.tid == gettid() ? "caller" : thread.name] += ms;
            msByName["all"] += ms;
        }
        for (const auto& [name, ms] : msByName)
            state.counters["cpu_ms:" + name] = benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    }

private:
    std::map<pid_t, std::uint64_t> startNs_;
};

void renderFrame(benchmark::State& state, Vorel::VulkanRenderer& renderer) {
    const Vorel::RendererResult result = renderer.render();
    if (!result.ok())
        state.SkipWithError(result.message.c_str());
}

enum class Change { None, Position, Colour };

void drawBoxes(benchmark::State& state, Change change) {
    Vorel::VulkanRenderer& renderer = benchWindow().renderer();
    const auto shapes = boxes(static_cast<int>(state.range(0)));
    float phase = 0.0f;
    const ThreadCpu threads;
    for (auto _ : state) {
        Vorel::DrawPass pass = renderer.begin_draw_pass();
        Vorel::RendererDrawTarget target(pass);
        for (const auto& box : shapes) {
            if (change == Change::Position) {
                const Point at = box->getPosition();
                box->setPosition(at.x, at.y + (phase == 0.0f ? 1.0f : -1.0f));
            } else if (change == Change::Colour) {
                box->setColor(glm::vec4(1, phase, 1, 1));
            }
            box->render(target, glm::mat4(1.0f));
        }
        phase = 1.0f - phase;
        renderFrame(state, renderer);
    }
    threads.report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StaticBoxes(benchmark::State& state) {
    drawBoxes(state, Change::None);
}
BENCHMARK(BM_StaticBoxes)->Arg(100)->Arg(1'000)->Arg(10'000)->Iterations(frames)
    ->Unit(benchmark::kMillisecond);

void BM_AnimatedBoxes(benchmark::State& state) {
    drawBoxes(state, Change::Position);
}
BENCHMARK(BM_AnimatedBoxes)->Arg(100)->Arg(1'000)->Arg(10'000)->Iterations(frames)
    ->Unit(benchmark::kMillisecond);

void BM_RecolouredBoxes(benchmark::State& state) {
    drawBoxes(state, Change::Colour);
}
BENCHMARK(BM_RecolouredBoxes)->Arg(100)->Arg(1'000)->Arg(10'000)->Iterations(frames)
    ->Unit(benchmark::kMillisecond);

// A root column of wrapping rows, each a hundred one-pixel boxes, which
// animate when asked to.
std::shared_ptr<Vorel::UserInterface> boxTree(int count, bool animated) {
    auto ui = std::make_shared<Vorel::UserInterface>(Point(windowSize, windowSize));
    const std::int32_t root = ui->createElement();
    ui->attach(root);
    ui->findElement(root)->layout.type = Vorel::ContainerLayout::Column;
    std::int32_t row = -1;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0) {
            row = ui->createElement();
            ui->attach(root, static_cast<std::uint64_t>(row));
            ui->findElement(row)->layout.type = Vorel::ContainerLayout::Row;
            ui->findElement(row)->layout.wrap = true;
        }
        const std::int32_t item = ui->createElement();
        ui->attach(row, static_cast<std::uint64_t>(item));
        Vorel::UiElement& element = *ui->findElement(item);
        element.item.size = Point(1, 1);
        element.renderable = std::make_shared<Vorel::Box>(AABB(Point(0, 0), Point(1, 1)), 0.0f, 1,
                                                          glm::vec4(1, 1, 1, 1));
        if (animated) {
            element.renderable->addAnimation(bobbingAnimation());
            element.renderable->startAnimation(0, 0.0, false);
        }
    }
    return ui;
}

void BM_AnimatedUiElements(benchmark::State& state) {
    Vorel::VulkanRenderer& renderer = benchWindow().renderer();
    const auto ui = boxTree(static_cast<int>(state.range(0)), true);
    double time = 0.0;
    const ThreadCpu threads;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        ui->prepareAndComputeCombinedHash(time);
        ui->drawPrepared(renderer);
        renderFrame(state, renderer);
    }
    threads.report(state);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatedUiElements)->Arg(1'000)->Arg(10'000)->Iterations(frames)
    ->Unit(benchmark::kMillisecond);

// The frame that drew the tree once comes before the timing.
void BM_UnchangedFrame(benchmark::State& state) {
    Vorel::VulkanRenderer& renderer = benchWindow().renderer();
    const auto ui = boxTree(static_cast<int>(state.range(0)), false);
    double time = 0.0;
    std::uint64_t drawnHash = ui->prepareAndComputeCombinedHash(time);
    ui->drawPrepared(renderer);
    renderFrame(state, renderer);
    std::int64_t drawn = 0;
    const ThreadCpu threads;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        const std::uint64_t hash = ui->prepareAndComputeCombinedHash(time);
        if (hash != drawnHash) {
            drawnHash = hash;
            ui->drawPrepared(renderer);
            renderFrame(state, renderer);
            ++drawn;
        }
    }
    threads.report(state);
    state.counters["frames_drawn"] = static_cast<double>(drawn);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnchangedFrame)->Arg(1'000)->Arg(10'000)->Iterations(frames)
    ->Unit(benchmark::kMicrosecond);

} // namespace
