#pragma once

#include "bench/effects/PostFxBenchWindow.h"
#include "scene/Text.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EffectsBench {

// The medians of one run of frames.
struct BoxFrameRun {
    // CPU time of recording a frame's command buffer.
    double recordingMs = 0;
    // CPU time of the whole frame on the calling thread.
    double frameMs = 0;
    // CPU time lavapipe's own threads spent executing the frame: its "GPU" time.
    double executedMs = 0;
    // Vulkan objects created over the run's frames, counted through the layer.
    std::uint64_t created = 0;
};

// A window of 200 boxes and two texts, half of each the scene and the
// rest the UI, through `passes` inverting passes (0: the direct path).
class BoxFrameBench {
public:
    BoxFrameBench(TeskTest::MemoryAssets& store, int passes);
    ~BoxFrameBench();
    BoxFrameBench(const BoxFrameBench&) = delete;
    BoxFrameBench& operator=(const BoxFrameBench&) = delete;

    int passes() const { return passes_; }
    // `frames` presented frames, then as many recordings of one.
    BoxFrameRun run(int frames);

private:
    void queueFrame();
    // Into a command buffer of the bench's own, never submitted.
    double recordingCpuMs();

    int passes_;
    PostFxBenchWindow window_;
    std::vector<std::shared_ptr<vkr::Model>> boxes_;
    std::unique_ptr<Vorel::Text> sceneText_;
    std::unique_ptr<Vorel::Text> uiText_;
    VkCommandPool pool_ = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer_ = VK_NULL_HANDLE;
};

} // namespace EffectsBench
