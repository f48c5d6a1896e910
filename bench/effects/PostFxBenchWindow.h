#pragma once

#include "effects/VulkanPostFxBackend.h"
#include "renderer/VulkanRenderer.h"
#include "tests/renderer/gpu/MemoryAssets.h"
#include "tests/support/wayland/TestToplevel.h"

#include <cstdint>
#include <memory>

namespace EffectsBench {

inline constexpr int windowWidth = 1920;
inline constexpr int windowHeight = 1080;
inline constexpr std::uint64_t waitNs = 5'000'000'000;

// A renderer with the given post-processing on a 1920x1080 window of its
// own, brought up to its first presented frame.
class PostFxBenchWindow {
public:
    PostFxBenchWindow(TeskTest::MemoryAssets& store, const Vorel::PostFxConfig& config);
    ~PostFxBenchWindow();
    PostFxBenchWindow(const PostFxBenchWindow&) = delete;
    PostFxBenchWindow& operator=(const PostFxBenchWindow&) = delete;

    Vorel::VulkanRenderer& renderer() { return *renderer_; }
    Vorel::VulkanPostFxBackend& postFx();
    double firstFrameMs() const { return firstFrameMs_; }
    // Renders and presents what is queued; throws when that fails.
    void present();

private:
    TeskTest::TestToplevel window_;
    VkInstance instance_ = VK_NULL_HANDLE;
    std::unique_ptr<Vorel::VulkanRenderer> renderer_;
    double firstFrameMs_ = 0;
};

} // namespace EffectsBench
