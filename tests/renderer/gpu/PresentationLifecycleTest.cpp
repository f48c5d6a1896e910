/*
 * Takes a renderer through swapchain rebuilds, suspension and device loss, and checks the kind,
 * stage, code and message of the results together with the state left behind. Failures come from
 * the fault string given to bringUp(), which names a Vulkan function, the number of the call that
 * fails and the code it returns. A frame call that has to rebuild or recover spends itself on that
 * and reports the stage it worked on, so the tests call renderFrame() again to see
 * Stage::Presentation.
 */
#include "FrameFixture.h"

namespace TeskTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Kind = Vorel::RendererResultKind;
using Stage = Vorel::RendererStage;

class PresentationLifecycleTest : public FrameFixture {};

TEST_F(PresentationLifecycleTest, AnUnchangedExtentSkipsTheRebuildUnlessForced) {
    bringUp();
    ASSERT_TRUE(renderFrame().ok());
    const VkSwapchainKHR before = renderer_->window_backend->generation.swapchain;
    const auto skipped = capture([&] { return renderer_->recreate_swapchain(); });
    EXPECT_TRUE(resultIs(skipped, Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_THAT(output_.vulkanLog,
                HasSubstr("[vulkan] Swapchain extent unchanged (320x240), skipping recreation."));
    EXPECT_EQ(renderer_->window_backend->generation.swapchain, before);

    // The flag overrides the check for an unchanged extent. A successful rebuild clears it, so one
    // request gives one rebuild.
    renderer_->force_swapchain_recreation = true;
    const VkRenderPass renderPass = renderer_->window_backend->generation.renderPass;
    const auto forced = capture([&] { return renderer_->recreate_swapchain(); });
    EXPECT_TRUE(resultIs(forced, Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[vulkan] Swapchain recreation complete."));
    EXPECT_NE(renderer_->window_backend->generation.swapchain, before);
    // Same format and sample count: the render pass and pipelines move over.
    EXPECT_EQ(renderer_->window_backend->generation.renderPass, renderPass);
    EXPECT_FALSE(renderer_->force_swapchain_recreation);
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(PresentationLifecycleTest, ANewSampleCountRebuildsTheRenderPassAndDropsQueuedDraws) {
    openWindow();
    ASSERT_TRUE(initialize(4).ok());
    const VkRenderPass renderPass = renderer_->window_backend->generation.renderPass;
    auto mesh = std::make_shared<vkr::Model>();
    // Opening a mask scope queues one draw, which holds a reference to the mesh.
    pass().begin_alpha_mask_scope(glm::mat4(1.0f), mesh, {}, 0.5f);
    ASSERT_EQ(renderer_->draw_queue.draws().size(), 1u);
    renderer_->set_msaa_sample_count(VK_SAMPLE_COUNT_1_BIT);
    // The extent is the same and the test does not set force_swapchain_recreation itself, so the
    // change of sample count has to be enough to bring about the rebuild.
    const auto result = capture([&] { return renderer_->recreate_swapchain(); });
    EXPECT_TRUE(resultIs(result, Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_EQ(renderer_->window_backend->generation.sampleCount, VK_SAMPLE_COUNT_1_BIT);
    // The sample count is part of a render pass's attachments, so this one cannot move over as it
    // does when only the swapchain is replaced.
    EXPECT_NE(renderer_->window_backend->generation.renderPass, renderPass);
    EXPECT_TRUE(renderer_->draw_queue.draws().empty());
    // The dropped draw has let go of its mesh as well, which leaves the test's own pointer as the
    // last owner.
    EXPECT_EQ(mesh.use_count(), 1);
    renderer_->set_clear_color(0.5f, 0.5f, 0.5f, 1.0f);
    // A clear value of 0.5 is 0.5 * 255 = 127.5 in eight bits, hence about 128. The frame shows
    // that the new render pass works with the rebuilt pipelines.
    EXPECT_TRUE(pixelNear(captureFrame().at(10, 10), {128, 128, 128, 255}));
}

TEST_F(PresentationLifecycleTest, SuspendAndResumeReuseTheParkedRenderPass) {
    bringUp();
    ASSERT_TRUE(renderFrame().ok());
    const VkRenderPass renderPass = renderer_->window_backend->generation.renderPass;
    // The second round suspends a renderer that is already suspended, which must succeed again and
    // keep the parked generation.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(resultIs(capture([&] { return renderer_->suspend_presentation(); }),
                             Kind::Success, Stage::Surface, VK_SUCCESS, ""));
    EXPECT_EQ(renderer_->window_backend->surface, VK_NULL_HANDLE);
    ASSERT_NE(renderer_->suspended_generation, nullptr);
    EXPECT_EQ(renderer_->suspended_generation->renderPass, renderPass);
    // A frame asked for while suspended is put off, not failed: the kind is Deferred and the code
    // stays VK_SUCCESS.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Deferred, Stage::Surface, VK_SUCCESS,
                         "presentation is suspended"));

    // The size differs from the one before the suspension. A render pass does not depend on the
    // extent, so the parked one still fits the new swapchain.
    const auto resumed = capture([&] { return renderer_->resume_presentation(200, 100); });
    EXPECT_TRUE(resultIs(resumed, Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_EQ(renderer_->suspended_generation, nullptr);
    EXPECT_EQ(renderer_->window_backend->generation.renderPass, renderPass);
    EXPECT_EQ(renderer_->render_width, 200);
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(PresentationLifecycleTest, ResumingNeedsAFactoryThatGivesASurface) {
    bringUp();
    ASSERT_TRUE(capture([&] { return renderer_->suspend_presentation(); }).ok());
    // Kept so that the working factory can be put back after the two attempts that must fail.
    auto factory = renderer_->surface_factory;
    renderer_->surface_factory = nullptr;
    // Without a factory the resume is only deferred, and the renderer stays suspended.
    EXPECT_TRUE(resultIs(renderer_->resume_presentation(320, 240), Kind::Deferred, Stage::Surface,
                         VK_SUCCESS, "waiting for a surface factory"));
    EXPECT_TRUE(renderer_->presentation_suspended);
    // A factory that runs but gives a null surface is a failure that may be retried, unlike the
    // missing factory above.
    renderer_->surface_factory = [](VkInstance) { return VkSurfaceKHR{VK_NULL_HANDLE}; };
    EXPECT_TRUE(resultIs(renderer_->resume_presentation(320, 240), Kind::RetryableFailure,
                         Stage::Surface, VK_ERROR_SURFACE_LOST_KHR, "output is unavailable"));
    renderer_->surface_factory = factory;
    // Neither failed attempt may leave anything behind that stops a later resume.
    EXPECT_TRUE(capture([&] { return renderer_->resume_presentation(320, 240); }).ok());
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(PresentationLifecycleTest, ARendererWithoutASurfaceResumesFromTheFrameLoop) {
    bringUp();
    ASSERT_TRUE(capture([&] { return renderer_->suspend_presentation(); }).ok());
    // Clearing the flag by hand leaves a renderer that has no surface yet does not count as
    // suspended. The frame loop then has to get a surface by itself: the first frame rebuilds the
    // swapchain and the second presents.
    renderer_->presentation_suspended = false;
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(PresentationLifecycleTest, ARetiredSwapchainThatCouldNotBeReplacedIsRebuiltNextFrame) {
    // Call 1 is the bring-up's; call 2 the forced recreation's.
    bringUp("fail=vkCreateSwapchainKHR@2:VK_ERROR_OUT_OF_HOST_MEMORY");
    renderer_->force_swapchain_recreation = true;
    const auto failed = capture([&] { return renderer_->recreate_swapchain(); });
    EXPECT_EQ(failed.kind, Kind::RetryableFailure);
    // The old swapchain is gone and no new one took its place, so the renderer records that it
    // needs one instead of keeping a stale handle.
    EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::NeedsSwapchain);
    EXPECT_EQ(renderer_->window_backend->generation.swapchain, VK_NULL_HANDLE);
    EXPECT_EQ(renderer_->shader_pool, nullptr);
    // Unlike after a success, the request stays set, as it has not been met.
    EXPECT_TRUE(renderer_->force_swapchain_recreation);
    // The fault names call 2 only, so the creation that this frame makes goes through.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(PresentationLifecycleTest, SizeAndScaleChangesFollowTheirRules) {
    bringUp();
    renderer_->resize(0, 0);
    // The render size is held to at least 1 while the requested width is kept as given: 0 gives
    // render_width 1 and width 0.
    EXPECT_EQ(renderer_->render_width, 1);
    EXPECT_EQ(renderer_->width, 0);
    renderer_->resize(windowWidth, windowHeight);
    // While this is set, a new scale is recorded but the swapchain stays as it is.
    renderer_->recreation_suspended = true;
    const VkSwapchainKHR before = renderer_->window_backend->generation.swapchain;
    // capture() stores what the step returns, so a step without a result of its own has to return
    // some value.
    capture([&] {
        renderer_->update_scale(1, 1.0f);
        renderer_->update_scale(2, 2.0f);
        return 0;
    });
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[vulkan] Scale updated to 2 (buffer) and 2 "
                                             "(fractional)"));
    // The first call passes the scale already in force, so it must not be reported as a change.
    EXPECT_THAT(output_.vulkanLog, Not(HasSubstr("Scale updated to 1 ")));
    EXPECT_EQ(renderer_->window_backend->generation.swapchain, before);
    renderer_->recreation_suspended = false;
    capture([&] {
        // From 2 back to 1 is a real change, and with recreation allowed again it leads to a
        // rebuild.
        renderer_->update_scale(1, 1.0f);
        return 0;
    });
    EXPECT_THAT(output_.vulkanLog,
                HasSubstr("[vulkan] Scale changed, triggering swapchain recreation..."));
}

class RecoveryTest : public FrameFixture {};

TEST_F(RecoveryTest, ALostDeviceIsRebuiltOnTheSameGpuAndDrawsAgain) {
    // Bring-up submits three times (two uploads and the warm-up) and the first frame is the
    // fourth, so the second frame's submission loses the device.
    bringUp("fail=vkQueueSubmit@5:VK_ERROR_DEVICE_LOST");
    renderer_->set_clear_color(0.5f, 0.5f, 0.5f, 1.0f);
    renderer_->set_presentation_overlay(std::make_shared<vkr::Model>(), glm::mat4(1.0f));
    ASSERT_TRUE(renderFrame().ok());
    waitForGpu();
    // The driver may give the rebuilt device the lost one's handle.
    const std::uint64_t lost = renderer_->window_backend->deviceGeneration();
    // The frame that meets the loss also carries out the recovery, within the same call.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Recovery, VK_SUCCESS, ""));
    EXPECT_EQ(output_.errors, "Vulkan device lost detected. Attempting recovery...\n"
                              "Vulkan device recovery completed.\n");
    EXPECT_EQ(renderer_->window_backend->deviceGeneration(), lost + 1);
    EXPECT_EQ(renderer_->frame_backend->currentFrame, 0u);
    // Serials start again: the new device's only submissions filled the
    // default texture and the particle atlas.
    EXPECT_EQ(renderer_->frame_backend->lastSubmittedSerial, 2u);
    // The overlay model set before the loss is dropped by the recovery, so whoever set it has to
    // set it again.
    EXPECT_EQ(renderer_->presentation_overlay_model, nullptr);
    EXPECT_FALSE(renderer_->recovering);
    // The clear colour was set before the loss and is not set again: it survives the recovery.
    EXPECT_TRUE(pixelNear(captureFrame().at(5, 5), {128, 128, 128, 255}));
}

TEST_F(RecoveryTest, WithoutAFactoryTheLossIsFatal) {
    // Call 4 is the first frame's submission, after the three of the bring-up.
    bringUp("fail=vkQueueSubmit@4:VK_ERROR_DEVICE_LOST");
    renderer_->surface_factory = nullptr;
    EXPECT_TRUE(resultIs(renderFrame(), Kind::FatalFailure, Stage::Recovery, VK_ERROR_DEVICE_LOST,
                         "device loss is unrecoverable without a borrowed instance and "
                         "SurfaceFactory"));
    // The loss has taken down the instance handle too. Later frames are then deferred and do not
    // report the loss again.
    EXPECT_EQ(renderer_->window_backend->instance, VK_NULL_HANDLE);
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Deferred, Stage::Swapchain, VK_SUCCESS,
                         "renderer is waiting for a usable surface"));
}

TEST_F(RecoveryTest, AFactoryWithoutASurfaceLeavesARetry) {
    bringUp("fail=vkQueueSubmit@4:VK_ERROR_DEVICE_LOST");
    auto factory = renderer_->surface_factory;
    renderer_->surface_factory = [](VkInstance) { return VkSurfaceKHR{VK_NULL_HANDLE}; };
    EXPECT_TRUE(resultIs(renderFrame(), Kind::RetryableFailure, Stage::Recovery,
                         VK_ERROR_SURFACE_LOST_KHR,
                         "SurfaceFactory returned a null surface during recovery"));
    // In contrast to the case without a factory, the instance is kept, which leaves the next frame
    // something to build a device and surface on.
    EXPECT_NE(renderer_->window_backend->instance, VK_NULL_HANDLE);
    renderer_->surface_factory = factory;
    // The retry finishes the bring-up and reports Stage::Frames, not Stage::Recovery. Only the
    // frame after it presents.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Frames, VK_SUCCESS, ""));
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(RecoveryTest, ARawOutputLatchesTheLoss) {
    bringUp("fail=vkQueueSubmit@4:VK_ERROR_DEVICE_LOST");
    renderer_->raw_output = true;
    const std::uint64_t device = renderer_->window_backend->deviceGeneration();
    // Two frames, because the loss must stay latched: the second gives the same fatal result and
    // starts no rebuild.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(resultIs(renderFrame(), Kind::FatalFailure, Stage::Recovery,
                             VK_ERROR_DEVICE_LOST,
                             "raw GPU device lost; restart the session after UI teardown"));
    EXPECT_EQ(renderer_->window_backend->deviceGeneration(), device) << "not rebuilt";
    EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::Failed);
    // Resuming does not lift the latch either.
    EXPECT_TRUE(resultIs(renderer_->resume_presentation(320, 240), Kind::FatalFailure,
                         Stage::Recovery, VK_ERROR_DEVICE_LOST,
                         "raw GPU device lost; restart the session after UI teardown"));
}

} // namespace
} // namespace TeskTest
