/*
 * Brings up a Vulkan renderer on a Wayland test window and measures the time to its first
 * presented frame. The constructor does the whole setup and throws when a step fails, so the other
 * methods always find a renderer that has presented once.
 */
#include "bench/effects/PostFxBenchWindow.h"

#include "bench/effects/EffectsBenchFigures.h"
#include "tests/support/vulkan/VulkanTestSurface.h"

#include <stdexcept>

namespace EffectsBench {

namespace {

// An ok result that ended at another stage counts as a failure too.
bool presented(Vorel::VulkanRenderer& renderer) {
    const Vorel::RendererResult result = renderer.render();
    return result.ok() && result.stage == Vorel::RendererStage::Presentation;
}

} // namespace

PostFxBenchWindow::PostFxBenchWindow(TeskTest::MemoryAssets& store,
                                     const Vorel::PostFxConfig& config)
    : window_("effects-bench") {
    // The clock starts once window_ exists, so opening the window is not in the figure.
    const auto begin = Clock::now();
    instance_ = Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"});
    if (!instance_)
        throw std::runtime_error("no Vulkan instance");
    const VkSurfaceKHR surface =
        TeskTest::VulkanTestSurface(instance_, window_.display(), window_.surface()).release();
    renderer_ = std::make_unique<Vorel::VulkanRenderer>();
    renderer_->assets = &store.assets;
    renderer_->set_post_fx_config(config);
    if (!renderer_->initialize(instance_, surface, {}, windowWidth, windowHeight, 0,
                               VK_NULL_HANDLE, nullptr)
             .ok() ||
        !presented(*renderer_) ||
        renderer_->window_backend->waitForLastPresent(waitNs) != VK_SUCCESS)
        throw std::runtime_error("no first frame");
    firstFrameMs_ = msSince(begin);
}

PostFxBenchWindow::~PostFxBenchWindow() {
    // The renderer was initialized with this instance and has to go first; left to member
    // destruction, it would outlive the instance.
    renderer_.reset();
    vkDestroyInstance(instance_, nullptr);
}

Vorel::VulkanPostFxBackend& PostFxBenchWindow::postFx() {
    return dynamic_cast<Vorel::VulkanPostFxBackend&>(*renderer_->post_fx_backend);
}

void PostFxBenchWindow::present() {
    if (!presented(*renderer_))
        throw std::runtime_error("frame failed");
}

} // namespace EffectsBench
