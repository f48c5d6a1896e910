/*
 * Sets up the window, instance and renderer that the GPU tests share, and captures what the
 * renderer prints. openWindow() has to come first, since initialize() uses the instance, toplevel
 * and renderer it creates. TearDown() goes the other way, from the renderer down, and compares the
 * validation messages last.
 */
#include "RendererFixture.h"

#include "app/Debug.h"
#include "effects/EffectBackends.h"
#include "tests/support/vulkan/VulkanTestSurface.h"

namespace TeskTest {

RendererFixture::RendererFixture() {
    compositor_.exportEnvironment();
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
}

void RendererFixture::TearDown() {
    renderer_.reset();
    toplevel_.reset();
    if (instance_) {
        instance_->destroy();
        // Read after the instance is destroyed, so messages from the teardown count too. The list
        // must match in number and order, and an empty one allows no message.
        EXPECT_THAT(instance_->messages(), ::testing::ElementsAreArray(expectedMessages_));
    }
}

void RendererFixture::openWindow(const std::string& faults) {
    layer_.emplace(faults);
    instance_.emplace(VulkanLayerInstance::waylandSurfaceExtensions(), true);
    ASSERT_EQ(instance_->result(), VK_SUCCESS);
    toplevel_.emplace("tesk-renderer-test");
    renderer_ = std::make_unique<Vorel::VulkanRenderer>();
}

VkSurfaceKHR RendererFixture::makeSurface() {
    // The wrapper is a temporary, so the handle is released from it for the caller to own.
    return VulkanTestSurface(instance_->handle(), toplevel_->display(), toplevel_->surface())
        .release();
}

Vorel::VulkanRenderer::SurfaceFactory RendererFixture::surfaceFactory() {
    // The lambda holds the fixture by pointer and must not outlive it. It ignores its argument and
    // uses the fixture's own instance.
    return [this](VkInstance) { return makeSurface(); };
}

Vorel::RendererResult RendererFixture::initialize(int msaaSamples, int width, int height) {
    return capture([&] {
        return renderer_->initialize(instance_->handle(), makeSurface(), surfaceFactory(), width,
                                     height, msaaSamples, VK_NULL_HANDLE, nullptr);
    });
}

void RendererFixture::beginCapture() {
    std::string error;
    Vorel::Debug::configure_verbose("vulkan", error);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
}

void RendererFixture::endCapture() {
    // Fetching the text also ends the capture of that stream.
    output_.errors = ::testing::internal::GetCapturedStderr();
    output_.vulkanLog = ::testing::internal::GetCapturedStdout();
    std::string error;
    Vorel::Debug::configure_verbose("none", error);
}

::testing::AssertionResult resultIs(const Vorel::RendererResult& actual,
                                    Vorel::RendererResultKind kind, Vorel::RendererStage stage,
                                    VkResult code, const std::string& message) {
    // The message has to match in full, not in part.
    if (actual.kind == kind && actual.stage == stage && actual.result == code &&
        actual.message == message)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got {" << Vorel::renderer_result_kind_name(actual.kind) << ", "
           << Vorel::renderer_stage_name(actual.stage) << ", " << actual.result << ", \""
           << actual.message << "\"}, expected {" << Vorel::renderer_result_kind_name(kind) << ", "
           << Vorel::renderer_stage_name(stage) << ", " << code << ", \"" << message << "\"}";
}

} // namespace TeskTest
