/*
 * Brings a renderer up on Lavapipe and checks its result, its log lines and its lifecycle, from
 * the choice of a device to teardown. Each test calls `openWindow` first, with text that hides
 * features or injects a fault where it needs one, and then runs `initialize` or stores the
 * instance, surface and size itself and calls `build_device_stack`. The results depend on state
 * that stays in the renderer between calls: the surface, the remembered GPU and the requested
 * settings.
 */
#include "RendererFixture.h"
#include "renderer/VulkanDeviceSelection.h"

#include <regex>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;
using Vorel::RendererResultKind;
using Vorel::RendererStage;

class BringUpTest : public RendererFixture {};

TEST_F(BringUpTest, ComesUpOnLavapipeWithItsCandidateAndSelectionLines) {
    openWindow();
    const auto result = initialize();
    // A success names the last stage of the bring-up, Frames, and has an empty message.
    EXPECT_TRUE(
        resultIs(result, RendererResultKind::Success, RendererStage::Frames, VK_SUCCESS, ""));
    EXPECT_TRUE(renderer_->can_render());
    EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::Ready);
    const std::string& log = output_.vulkanLog;
    // Matched by pattern because the numbers in the id, the rest of the llvmpipe name and the heap
    // size differ between machines.
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex("\\[vulkan\\] candidate id=vk-device-[0-9]+-0 index=0 name=\"llvmpipe[^\"]*\" "
                   "type=cpu localHeap=[0-9]+ suitable=yes\n")))
        << log;
    EXPECT_TRUE(std::regex_search(
        log,
        std::regex("\\[vulkan\\] selected policy=native id=vk-device-[0-9]+-0 name=\"llvmpipe")))
        << log;
    EXPECT_THAT(log, HasSubstr("[vulkan] Surface present support confirmed\n"));
    EXPECT_THAT(log, HasSubstr("[vulkan] VulkanRenderer initialized successfully surface=320x240 "
                               "render=320x240\n"));
    EXPECT_EQ(output_.errors, "");
    EXPECT_EQ(renderer_->get_physical_width(), 320u);
    EXPECT_EQ(renderer_->get_color_format(), VK_FORMAT_B8G8R8A8_SRGB);
}

TEST_F(BringUpTest, HiddenFeaturesAndExtensionsAreRejectedInOrder) {
    openWindow("hide-feature=presentWait;hide-feature=timelineSemaphore;"
               "hide-extension=VK_KHR_present_id");
    const auto result = initialize();
    EXPECT_TRUE(resultIs(result, RendererResultKind::FatalFailure, RendererStage::Device,
                         VK_ERROR_FEATURE_NOT_PRESENT,
                         "no suitable Vulkan device is available (--verbose vulkan says why)"));
    // One unbroken piece of text, so the reasons must follow each other directly and in this
    // order. It is the order of the checks, not of the hiding: `presentWait` is hidden first, yet
    // the timeline semaphore is reported first. A device that fails one check is still put through
    // the later ones.
    EXPECT_THAT(
        output_.vulkanLog,
        HasSubstr(
            "suitable=no\n"
            "[vulkan]   rejected timeline-semaphore: timelineSemaphore is required\n"
            "[vulkan]   rejected present-wait: VK_KHR_present_wait and its feature are required\n"
            "[vulkan]   rejected required-extension: Missing required extension VK_KHR_present_id\n"
            "[vulkan] selected policy=native none\n"));
    EXPECT_EQ(output_.errors, "Failed to find a suitable GPU!\n");
    EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::Failed);
    EXPECT_EQ(renderer_->window_backend->surface, VK_NULL_HANDLE);
}

TEST_F(BringUpTest, ASelectionLabelNamesThePolicyAndTheGpuStaysChosen) {
    openWindow();
    const auto result = capture([&] {
        // The last argument is the label that the log shows as the policy, so "script" stands
        // where the tests without a label read "native".
        return renderer_->initialize(instance_->handle(), makeSurface(), surfaceFactory(), 320, 240,
                                     0, VK_NULL_HANDLE, "script");
    });
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[vulkan] selected policy=script id=vk-device-"));
    // Asserted because the UUID is written to through this optional further down.
    ASSERT_TRUE(renderer_->selected_device_uuid.has_value());
    renderer_->cleanup();
    // The remembered GPU survives teardown; a device that no longer has its
    // UUID is refused rather than replaced.
    renderer_->selected_device_uuid->fill(0xEE);
    const auto again = initialize();
    EXPECT_TRUE(resultIs(again, RendererResultKind::FatalFailure, RendererStage::Device,
                         VK_ERROR_FEATURE_NOT_PRESENT,
                         "previously selected Vulkan device UUID is no longer available; recovery "
                         "will not switch GPUs"));
    // A remembered UUID changes the policy in the log to `recovery-uuid`, and "none" shows that no
    // other GPU was taken.
    EXPECT_THAT(output_.vulkanLog, HasSubstr("[vulkan] selected policy=recovery-uuid none\n"));
}

TEST_F(BringUpTest, ArgumentsAndSizeAreCheckedFirst) {
    openWindow();
    auto* renderer = renderer_.get();
    // Instance and surface are both null here, and the message speaks of the instance: that check
    // comes first.
    EXPECT_TRUE(resultIs(renderer->initialize(VK_NULL_HANDLE, VK_NULL_HANDLE, {}, 320, 240, 0,
                                              VK_NULL_HANDLE, nullptr),
                         RendererResultKind::FatalFailure, RendererStage::Device,
                         VK_ERROR_INITIALIZATION_FAILED,
                         "initialize called with a null borrowed VkInstance"));
    EXPECT_TRUE(resultIs(renderer->initialize(instance_->handle(), VK_NULL_HANDLE, {}, 320, 240, 0,
                                              VK_NULL_HANDLE, nullptr),
                         RendererResultKind::FatalFailure, RendererStage::Surface,
                         VK_ERROR_SURFACE_LOST_KHR, "initialize called with a null VkSurfaceKHR"));
    // Neither refused call has stored anything, the second one included, although its instance was
    // valid.
    EXPECT_EQ(renderer->window_backend->instance, VK_NULL_HANDLE);

    // No samples, width 0 and height 240: one zero side is enough to put the build off.
    const auto deferred = initialize(0, 0, 240);
    EXPECT_TRUE(resultIs(deferred, RendererResultKind::Deferred, RendererStage::Swapchain,
                         VK_SUCCESS, "waiting for a non-zero surface extent"));
    // Unlike a refused call, a deferred one keeps the surface and stays unbuilt, so setting the
    // width is enough for `build_device_stack` to finish the work.
    EXPECT_NE(renderer->window_backend->surface, VK_NULL_HANDLE);
    EXPECT_EQ(renderer->lifecycle, Vorel::VulkanRenderer::Lifecycle::Unbuilt);
    renderer->width = 320;
    EXPECT_TRUE(capture([&] { return renderer->build_device_stack(); }).ok());
}

TEST_F(BringUpTest, CleanupTwiceIsHarmlessAndKeepsTheFactory) {
    openWindow();
    ASSERT_TRUE(initialize().ok());
    renderer_->cleanup();
    renderer_->cleanup();
    EXPECT_EQ(renderer_->window_backend->device, VK_NULL_HANDLE);
    EXPECT_EQ(renderer_->window_backend->instance, VK_NULL_HANDLE);
    // The factory outlives the teardown, while the instance and the device are cleared.
    EXPECT_TRUE(renderer_->surface_factory);
    EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::Unbuilt);
    EXPECT_FALSE(renderer_->can_render());
}

TEST_F(BringUpTest, ARendererDestroyedHalfWayThroughItsBringUpLeaksNothing) {
    // The particles fail last: everything before them exists when the
    // renderer goes; the validation layer names any object left behind.
    openWindow("fail=vkCreateBuffer@7:VK_ERROR_OUT_OF_DEVICE_MEMORY");
    // These fields are set by hand to go round `initialize`, which tears down after a failure.
    // `build_device_stack` alone leaves the half-built device in place.
    renderer_->width = windowWidth;
    renderer_->height = windowHeight;
    renderer_->window_backend->instance = instance_->handle();
    renderer_->window_backend->surface = makeSurface();
    const auto result = capture([&] { return renderer_->build_device_stack(); });
    EXPECT_TRUE(resultIs(result, RendererResultKind::FatalFailure, RendererStage::Frames,
                         VK_ERROR_INITIALIZATION_FAILED, "failed to initialize particles"));
    // Shows that there is still something to release, so the destructor run by `reset` below has
    // real work to do.
    EXPECT_NE(renderer_->window_backend->device, VK_NULL_HANDLE);
    renderer_.reset();
}

TEST_F(BringUpTest, SetMsaaSampleCountChangesTheRequestNotTheBuiltGeneration) {
    openWindow();
    ASSERT_TRUE(initialize(0).ok());
    renderer_->set_msaa_sample_count(VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(renderer_->requested_msaa_samples, 4);
    EXPECT_TRUE(renderer_->force_swapchain_recreation);
    // The built generation keeps its single sample; the new count is a request, and the flag above
    // marks the swapchain for recreation.
    EXPECT_EQ(renderer_->window_backend->generation.sampleCount, VK_SAMPLE_COUNT_1_BIT);
}

TEST_F(BringUpTest, ParticleCapacityIsFixedOnceADeviceExists) {
    openWindow();
    renderer_->set_particle_system_config({1024});
    ASSERT_TRUE(initialize().ok());
    // Comes after the device exists, so it leaves the capacity at the 1024 set before the
    // bring-up.
    renderer_->set_particle_system_config({4096});
    EXPECT_EQ(renderer_->particle_config.capacity, 1024u);
    // A type mask of 0 allows no memory type, so the search finds none and throws.
    EXPECT_THROW(renderer_->find_memory_type(0, 0), std::runtime_error);
}

} // namespace
} // namespace TeskTest
