// Post-processing of a 1920x1080 window on lavapipe: the time to the first
// presented frame without and with a chain of two passes (alternating runs),
// the cost of an unchanged frame with the chain, and of a parameter change;
// then frames of 200 boxes on the direct path and through 1 and 3 passes:
// the CPU time of recording one frame, of the whole frame, and the time
// lavapipe's own threads spent executing it (its "GPU" time); and the
// Vulkan objects created meanwhile, counted through the test-platform
// layer: an unchanged frame and a parameter change must create none. A
// small driver rather than a Google Benchmark: each run needs its own
// compositor window. Runs on a private headless compositor through the
// test-platform layer; no validation layer.
//
//   effects_bench [runs]

#include "effects/EffectBackends.h"
#include "effects/VulkanPostFxBackend.h"
#include "renderer/VkStructure.h"
#include "renderer/VulkanRenderer.h"
#include "tests/renderer/gpu/MemoryAssets.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestSurface.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/TestToplevel.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int width = 1920;
constexpr int height = 1080;
constexpr int steadyFrames = 100;
constexpr int boxCount = 200;
constexpr int paramChanges = 10000;
constexpr std::uint64_t waitNs = 5'000'000'000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<std::uint8_t> shaderFile(const std::string& name) {
    std::ifstream file(std::string(TESK_EFFECT_SHADER_DIR) + "/" + name, std::ios::binary);
    if (!file)
        throw std::runtime_error("effect shader not built: " + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An inverting pass, then one that writes its first parameter.
Vorel::PostFxConfig twoPassChain() {
    Vorel::PostFxConfig config{true, {}};
    for (const char* name : {"invert", "slot0"}) {
        Vorel::PostFxPass pass;
        pass.id = name;
        pass.vert = "/fx/fullscreen.vert.spv";
        pass.frag = std::string("/fx/") + name + ".frag.spv";
        config.passes.push_back(pass);
    }
    config.passes[1].params["colour"] = glm::vec4(1, 0, 0, 1);
    return config;
}

// `count` inverting passes, every other one after the UI.
Vorel::PostFxConfig invertChain(int count) {
    Vorel::PostFxConfig config{count > 0, {}};
    for (int i = 0; i < count; ++i) {
        Vorel::PostFxPass pass;
        pass.id = "invert" + std::to_string(i);
        pass.vert = "/fx/fullscreen.vert.spv";
        pass.frag = "/fx/invert.frag.spv";
        pass.uiMode = i % 2;
        config.passes.push_back(pass);
    }
    return config;
}

// Boxes of 40 x 20 pixels in rows over the window, kept from frame to frame.
std::vector<std::shared_ptr<vkr::Model>> boxes() {
    std::vector<std::shared_ptr<vkr::Model>> made;
    for (int i = 0; i < boxCount; ++i) {
        const float x0 = static_cast<float>(i % 40) * 48.0f;
        const float y0 = static_cast<float>(i / 40) * 40.0f;
        const float x1 = x0 + 40.0f;
        const float y1 = y0 + 20.0f;
        auto model = std::make_shared<vkr::Model>();
        model->vertices = {{x0, y0, 0, 1, 0.5f, 0, 1, 0, 0},
                           {x1, y0, 0, 1, 0.5f, 0, 1, 1, 0},
                           {x1, y1, 0, 1, 0.5f, 0, 1, 1, 1},
                           {x0, y1, 0, 1, 0.5f, 0, 1, 0, 1}};
        model->indices = {0, 1, 2, 0, 2, 3};
        made.push_back(std::move(model));
    }
    return made;
}

// Half the boxes as the scene, the rest as the UI.
void queueBoxes(Vorel::VulkanRenderer& renderer,
                const std::vector<std::shared_ptr<vkr::Model>>& models) {
    Vorel::DrawPass pass = renderer.begin_draw_pass();
    const glm::mat4 screen = renderer.getLogicalToNDCTransform();
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (i == models.size() / 2)
            renderer.mark_post_fx_ui_boundary();
        pass.draw(screen, models[i], {});
    }
}

bool presentFrame(Vorel::VulkanRenderer& renderer) {
    const Vorel::RendererResult result = renderer.render();
    return result.ok() && result.stage == Vorel::RendererStage::Presentation;
}

// A renderer on its own window, brought up to its first presented frame.
class BenchRenderer {
public:
    BenchRenderer(TeskTest::MemoryAssets& store, bool withChain)
        : BenchRenderer(store, withChain ? twoPassChain() : Vorel::PostFxConfig{}) {}
    BenchRenderer(TeskTest::MemoryAssets& store, const Vorel::PostFxConfig& config)
        : window_("effects-bench") {
        const auto begin = Clock::now();
        instance_ = Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
        if (!instance_)
            throw std::runtime_error("no Vulkan instance");
        const VkSurfaceKHR surface =
            TeskTest::VulkanTestSurface(instance_, window_.display(), window_.surface()).release();
        renderer_ = std::make_unique<Vorel::VulkanRenderer>();
        renderer_->assets = &store.assets;
        renderer_->set_post_fx_config(config);
        if (!renderer_->initialize(instance_, surface, {}, width, height, 0, VK_NULL_HANDLE,
                                   nullptr)
                 .ok() ||
            !presentFrame(*renderer_) ||
            renderer_->window_backend->waitForLastPresent(waitNs) != VK_SUCCESS)
            throw std::runtime_error("no first frame");
        firstFrameMs_ = msSince(begin);
    }
    ~BenchRenderer() {
        renderer_.reset();
        vkDestroyInstance(instance_, nullptr);
    }

    Vorel::VulkanRenderer& renderer() { return *renderer_; }
    Vorel::VulkanPostFxBackend& postFx() {
        return dynamic_cast<Vorel::VulkanPostFxBackend&>(*renderer_->post_fx_backend);
    }
    double firstFrameMs() const { return firstFrameMs_; }

private:
    TeskTest::TestToplevel window_;
    VkInstance instance_ = VK_NULL_HANDLE;
    std::unique_ptr<Vorel::VulkanRenderer> renderer_;
    double firstFrameMs_ = 0;
};

// The time to a first frame, and the Vulkan objects created on the way.
struct FirstFrame {
    double ms = 0;
    std::uint64_t created = 0;
};

FirstFrame firstFrame(TeskTest::MemoryAssets& store, bool withChain) {
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    const BenchRenderer bench(store, withChain);
    return {bench.firstFrameMs(),
            TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore};
}

void reportFirstFrames(TeskTest::MemoryAssets& store, int runs) {
    std::vector<double> plain;
    std::vector<double> chain;
    FirstFrame lastPlain;
    FirstFrame lastChain;
    for (int run = 0; run < runs; ++run) {
        lastPlain = firstFrame(store, false);
        lastChain = firstFrame(store, true);
        plain.push_back(lastPlain.ms);
        chain.push_back(lastChain.ms);
    }
    std::printf("first presented frame, median of %d alternating runs: %.1f ms plain, "
                "%.1f ms with a 2-pass chain (Vulkan objects created: %llu and %llu)\n",
                runs, median(plain), median(chain),
                static_cast<unsigned long long>(lastPlain.created),
                static_cast<unsigned long long>(lastChain.created));
}

void reportUnchangedFrames(BenchRenderer& bench, const char* kind) {
    std::vector<double> cpu;
    std::vector<double> wall;
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    for (int frame = 0; frame < steadyFrames; ++frame) {
        const double cpuStart = threadCpuMs();
        const auto wallStart = Clock::now();
        if (!presentFrame(bench.renderer()))
            throw std::runtime_error("frame failed");
        cpu.push_back(threadCpuMs() - cpuStart);
        wall.push_back(msSince(wallStart));
    }
    const std::uint64_t created =
        TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    std::printf("unchanged frame %s, median of %d: %.3f ms CPU, %.3f ms wall; "
                "Vulkan objects created: %llu\n",
                kind, steadyFrames, median(cpu), median(wall),
                static_cast<unsigned long long>(created));
}

void reportParamChanges(BenchRenderer& bench) {
    Vorel::VulkanPostFxBackend& postFx = bench.postFx();
    const auto slots =
        static_cast<std::uint32_t>(bench.renderer().frame_backend->commandBuffers.size());
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    const double cpuStart = threadCpuMs();
    for (int change = 0; change < paramChanges; ++change) {
        bench.renderer().set_post_fx_param("slot0", "colour",
                                           glm::vec4(static_cast<float>(change), 0, 0, 1));
        // Each frame slot's block is written before that slot is next drawn.
        for (std::uint32_t slot = 0; slot < slots; ++slot)
            postFx.updateUBO(1, slot);
    }
    const double usPerChange = (threadCpuMs() - cpuStart) * 1e3 / paramChanges;
    if (!presentFrame(bench.renderer()))
        throw std::runtime_error("frame failed");
    const std::uint64_t created =
        TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    std::printf("parameter change (set, then %u frame slots' blocks written): %.3f us CPU; "
                "Vulkan objects created over %d changes and a frame: %llu\n",
                slots, usPerChange, paramChanges, static_cast<unsigned long long>(created));
}

// The CPU time of recording one frame's command buffer (into a command
// buffer of the bench's own, never submitted), with the draws queued anew
// each time.
double recordingCpuMs(Vorel::VulkanRenderer& renderer,
                      const std::vector<std::shared_ptr<vkr::Model>>& models) {
    const VkDevice device = renderer.window_backend->device;
    auto poolInfo =
        Vorel::vkStructure<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = renderer.window_backend->queueFamilyIndex;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    auto allocation = Vorel::vkStructure<VkCommandBufferAllocateInfo>(
        VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocation.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocation.commandBufferCount = 1;
    if (vkCreateCommandPool(device, &poolInfo, nullptr, &pool) != VK_SUCCESS)
        throw std::runtime_error("no command pool");
    allocation.commandPool = pool;
    vkAllocateCommandBuffers(device, &allocation, &commandBuffer);
    std::vector<double> cpu;
    for (int frame = 0; frame < steadyFrames; ++frame) {
        queueBoxes(renderer, models);
        renderer.post_fx_backend->prepareResources(renderer, renderer.uses_scaled_render_target());
        Vorel::RecordedMeshUploads uploads;
        const double start = threadCpuMs();
        const bool recorded = renderer.record_command_buffer(commandBuffer, 0, uploads);
        cpu.push_back(threadCpuMs() - start);
        if (!recorded)
            throw std::runtime_error("recording failed");
    }
    vkDestroyCommandPool(device, pool, nullptr);
    return median(cpu);
}

// Frames of the boxes through `passes` passes (0: the direct path).
void reportBoxFrames(TeskTest::MemoryAssets& store, int passes) {
    BenchRenderer bench(store, invertChain(passes));
    Vorel::VulkanRenderer& renderer = bench.renderer();
    const auto models = boxes();
    std::vector<double> cpu;
    std::vector<double> executed;
    const std::uint64_t createdBefore = TeskTest::VulkanLayerEnvironment::creationCalls();
    Vorel::VulkanFrameBackend& frames = *renderer.frame_backend;
    for (int frame = 0; frame < steadyFrames; ++frame) {
        queueBoxes(renderer, models);
        const double processStart = processCpuMs();
        const double cpuStart = threadCpuMs();
        if (!presentFrame(renderer))
            throw std::runtime_error("frame failed");
        const double ownCpu = threadCpuMs() - cpuStart;
        // The frame done: what else the process spent is lavapipe's execution.
        if (frames.wait(renderer.window_backend->device, frames.lastSubmittedSerial, waitNs) !=
            VK_SUCCESS)
            throw std::runtime_error("frame not finished");
        executed.push_back(processCpuMs() - processStart - (threadCpuMs() - cpuStart));
        cpu.push_back(ownCpu);
    }
    const std::uint64_t created =
        TeskTest::VulkanLayerEnvironment::creationCalls() - createdBefore;
    const double recording = recordingCpuMs(renderer, models);
    std::printf("%d boxes, %d passes, median of %d frames: recording %.3f ms CPU, whole frame "
                "%.3f ms CPU, lavapipe execution %.3f ms CPU; Vulkan objects created: %llu\n",
                boxCount, passes, steadyFrames, recording, median(cpu), median(executed),
                static_cast<unsigned long long>(created));
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    TeskTest::MemoryAssets store;
    for (const char* name : {"fullscreen.vert.spv", "invert.frag.spv", "slot0.frag.spv"})
        store.files[std::string("/fx/") + name] = shaderFile(name);
    try {
        // Loads the layer and the driver and warms their caches.
        BenchRenderer(store, true);
        reportFirstFrames(store, runs);
        {
            BenchRenderer plain(store, false);
            reportUnchangedFrames(plain, "plain");
        }
        BenchRenderer chain(store, true);
        reportUnchangedFrames(chain, "with the chain");
        reportParamChanges(chain);
        for (const int passes : {0, 1, 3})
            reportBoxFrames(store, passes);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "effects_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
