// The GPU particle backend of one window at the default capacity (65536) on
// lavapipe, without a surface, through the test-platform layer (whose ledger
// shows the memory and buffers that exist; no validation layer):
// - the device memory the backend holds, per resource, and the process's
//   resident memory grown by initialize; what making the atlas and the
//   spawn-command buffers only when first needed would save;
// - the time of initialize (each run followed by shutdown);
// - the time to register a 512x512 PNG texture (decode, prepare, upload),
//   each on a fresh atlas;
// - heap memory, emitter cursors and profile slots over 10,000 cycles of
//   creating an emitter, submitting it once with a burst, and destroying it
//   (one 60 Hz frame each): flat when destroyed emitters are forgotten, and
//   for comparison when they are kept.
// Timings are medians of the runs, in milliseconds.
//
//   particle_backend_bench [runs]

#include "bench/compositor/ProcessFigures.h"
#include "effects/GpuParticleEmitter.h"
#include "effects/ParticleBackend.h"
#include "renderer/ColourDepthRenderPass.h"
#include "renderer/VulkanDeviceSelection.h"
#include "renderer/VulkanFrameBackend.h"
#include "tests/renderer/gpu/MemoryAssets.h"
#include "tests/support/images/PngBytes.h"
#include "tests/support/vulkan/VulkanHeadlessDevice.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/vulkan/VulkanTestError.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

namespace {

using TeskBench::Clock;
using TeskBench::msSince;

constexpr std::uint32_t capacity = 65536;
constexpr int cycles = 10000;
constexpr double frameSeconds = 1.0 / 60.0;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double mib(std::uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::vector<std::uint8_t> png(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    return TeskTest::pngBytes(pixels, width, height);
}

// The layer, an instance without validation, a headless device, its frame
// backend and a single-sampled window-like render pass.
class Gpu {
public:
    Gpu() {
        VkApplicationInfo application{};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        application.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.pApplicationInfo = &application;
        TeskTest::requireVkSuccess(vkCreateInstance(&info, nullptr, &instance_),
                                   "vkCreateInstance");
        device_.emplace(instance_);
        TeskTest::requireVkSuccess(
            frames.initialize(device_->handle(), TeskTest::VulkanHeadlessDevice::queueFamily, 2),
            "frame backend");
        createRenderPass();
    }
    ~Gpu() {
        frames.drainCompleted(device_->handle(), true);
        frames.shutdown();
        vkDestroyRenderPass(device_->handle(), renderPass, nullptr);
        device_.reset();
        vkDestroyInstance(instance_, nullptr);
    }
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

    bool initialize(Vorel::ParticleBackend& backend) {
        return backend.initialize(device_->handle(), device_->physicalDevice(), device_->queue(),
                                  frames, &assets.assets, capacity, renderPass, VK_NULL_HANDLE,
                                  VK_SAMPLE_COUNT_1_BIT);
    }

    Vorel::VulkanFrameBackend frames;
    TeskTest::MemoryAssets assets;
    VkRenderPass renderPass = VK_NULL_HANDLE;

private:
    void createRenderPass() {
        using Vorel::attachmentDescription;
        const Vorel::AttachmentOps cleared{VK_ATTACHMENT_LOAD_OP_CLEAR,
                                           VK_ATTACHMENT_STORE_OP_STORE};
        renderPass = Vorel::createColourDepthRenderPass(
            device_->handle(),
            {attachmentDescription(VK_FORMAT_B8G8R8A8_SRGB, VK_SAMPLE_COUNT_1_BIT, cleared,
                                   VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR),
             attachmentDescription(VK_FORMAT_D32_SFLOAT_S8_UINT, VK_SAMPLE_COUNT_1_BIT, cleared,
                                   VK_IMAGE_LAYOUT_UNDEFINED,
                                   VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL)});
        if (!renderPass)
            throw TeskTest::VulkanTestError("vkCreateRenderPass", VK_ERROR_INITIALIZATION_FAILED);
    }

    VkInstance instance_ = VK_NULL_HANDLE;
    std::optional<TeskTest::VulkanHeadlessDevice> device_;
};

void reportMemory(Gpu& gpu) {
    using Environment = TeskTest::VulkanLayerEnvironment;
    const std::uint64_t bytesBefore = Environment::liveMemoryBytes();
    const long residentBefore = TeskBench::residentKiB();
    Vorel::ParticleBackend backend;
    if (!gpu.initialize(backend))
        throw std::runtime_error("initialize failed");
    const std::uint64_t total = Environment::liveMemoryBytes() - bytesBefore;
    const long resident = TeskBench::residentKiB() - residentBefore;
    std::map<std::uint64_t, int> buffersBySize;
    std::uint64_t bufferBytes = 0;
    // Nothing else holds buffers here: every one is the backend's.
    const auto buffers = Environment::liveBuffers();
    for (const auto& buffer : buffers) {
        ++buffersBySize[buffer.size];
        bufferBytes += buffer.size;
    }
    const std::uint64_t spawnBytes = 2ull * capacity * Vorel::particleSpawnCommandBytes;
    const std::uint64_t atlasBytes = total - bufferBytes;
    std::printf("device memory held after initialize: %.1f MiB (%zu buffers, %.1f MiB; "
                "atlas image %.1f MiB)\n",
                mib(total), buffers.size(), mib(bufferBytes), mib(atlasBytes));
    for (const auto& [size, count] : buffersBySize)
        std::printf("  %d x %llu bytes\n", count, static_cast<unsigned long long>(size));
    std::printf("resident memory grown by initialize: %.1f MiB\n", resident / 1024.0);
    std::printf("lazy atlas and spawn buffers would save %.1f MiB per window without particles "
                "(atlas %.1f, spawn commands %.1f)\n",
                mib(atlasBytes + spawnBytes), mib(atlasBytes), mib(spawnBytes));
    backend.shutdown();
}

void reportTimes(Gpu& gpu, int runs) {
    gpu.assets.files["/fx/sheet.png"] = png(512, 512);
    std::vector<double> initializeMs;
    std::vector<double> registerMs;
    for (int run = 0; run < runs; ++run) {
        Vorel::ParticleBackend backend;
        const auto start = Clock::now();
        if (!gpu.initialize(backend))
            throw std::runtime_error("initialize failed");
        initializeMs.push_back(msSince(start));
        Vorel::ParticleAtlasRegion region;
        const auto registering = Clock::now();
        if (!backend.registerTexture("/fx/sheet.png", region))
            throw std::runtime_error("registerTexture failed");
        registerMs.push_back(msSince(registering));
        backend.shutdown();
    }
    std::printf("initialize: %.2f ms\n", median(initializeMs));
    std::printf("register a 512x512 PNG: %.2f ms\n", median(registerMs));
}

// With `forget` false the backend keeps every cursor, as if destroyed
// emitters were never forgotten: the comparison.
void reportCycles(Gpu& gpu, bool forget) {
    Vorel::ParticleBackend backend;
    if (!gpu.initialize(backend))
        throw std::runtime_error("initialize failed");
    double now = 0.0;
    const long heapBefore = TeskBench::heapKiB();
    std::printf("emitter cycles%s: created and destroyed, heap growth KiB, cursors, "
                "profile slots in use\n",
                forget ? "" : " (destroyed emitters kept)");
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        {
            Vorel::GpuParticleEmitter emitter(Vorel::ParticleChannel::Overlay);
            emitter.burst(10);
            const auto submission = emitter.snapshot(glm::mat4(1.0f));
            auto& cursor = backend.cursorFor(submission);
            backend.resolveFrames(*submission.visual);
            backend.resolveProfile(submission.config, cursor);
            // As a spawn does: its particles live up to the longest lifetime.
            cursor.aliveUntil = now + submission.config.lifetime.max;
        }
        now += frameSeconds;
        if (forget)
            backend.forgetDestroyedEmitters(now);
        backend.publishProfiles(static_cast<std::uint32_t>(cycle) & 1);
        if (cycle % 2000 == 0)
            std::printf("  %5d  %6ld  %5zu  %4u\n", cycle, TeskBench::heapKiB() - heapBefore,
                        backend.emitterCount(), backend.profileSlotsInUse());
    }
    backend.shutdown();
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    try {
        TeskTest::VulkanLayerEnvironment layer;
        Gpu gpu;
        reportMemory(gpu);
        reportTimes(gpu, runs);
        reportCycles(gpu, true);
        reportCycles(gpu, false);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "particle_backend_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
