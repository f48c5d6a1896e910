/*
 * Makes chosen Vulkan calls fail or stall while a renderer is brought up, and checks the result
 * record, the error text and what the renderer still holds afterwards. Most cases are rows of one
 * table: a row's fault goes to `openWindow`, the bring-up runs through `initialize`, and the row's
 * kind of failure decides which end state is expected. A fatal failure leaves the renderer failed
 * and without a surface, while a retryable one leaves it ready for another build. Two separate
 * tests cover a surface factory that gives nothing and an upload that outlasts the teardown.
 */
#include "RendererFixture.h"

namespace TeskTest {
namespace {

using Vorel::RendererResultKind;
using Vorel::RendererStage;

// One failure row of the bring-up: the fault, the MSAA request, the record it
// gives and the line it writes to standard error.
struct FailureRow {
    // Becomes the last part of the test's name and its printed parameter, so it has to be unique
    // in the table and made of letters, digits and underscores, as GoogleTest requires.
    const char* name;
    // Names an entry point, which of its calls fails, and the VkResult it gives. The number
    // depends on the order of creation: with five swapchain images, `vkCreateImageView@3` hits a
    // swapchain view and `@6` the first view made after them. A change to what the bring-up
    // creates, or in what order, moves these numbers.
    const char* faults;
    // Decides which object a numbered call belongs to. `vkCreateImage@1` is the MSAA colour image
    // when 4 samples are asked for, but the depth/stencil image when the request is 0 and no
    // multisample targets are made.
    int msaaSamples;
    // Chooses the end state that the test checks: failed for good, or unbuilt with a new surface.
    RendererResultKind kind;
    RendererStage stage;
    // The code in the record, which need not be the injected one. The swapchain row injects an
    // out-of-memory error and expects `initFailed`, whereas the command pool row expects its
    // out-of-memory code to come through unchanged.
    VkResult code;
    const char* message;
    // The whole of the error stream, newline included, since it is compared for equality. An empty
    // string means that the failure must write nothing there, as for the presentation query.
    const char* errorLine;
};

// Lets GoogleTest print a row by its name in place of a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const FailureRow& row) {
    return out << row.name;
}

// Expected in the rows where the failing call's own result reaches the record; its value is the -2
// in their error lines.
constexpr VkResult oom = VK_ERROR_OUT_OF_DEVICE_MEMORY;
constexpr VkResult initFailed = VK_ERROR_INITIALIZATION_FAILED;
constexpr RendererResultKind fatal = RendererResultKind::FatalFailure;
constexpr RendererResultKind retryable = RendererResultKind::RetryableFailure;

// Lavapipe offers one queue family and four swapchain images (five made).
const FailureRow rows[] = {
    {"LogicalDevice", "fail=vkCreateDevice@1:VK_ERROR_INITIALIZATION_FAILED", 0, fatal,
     RendererStage::Device, initFailed, "failed to create the logical device",
     "Failed to create logical device!\n"},
    {"PresentationQuery", "fail=vkGetPhysicalDeviceSurfaceSupportKHR@3:VK_ERROR_SURFACE_LOST_KHR",
     0, retryable, RendererStage::Surface, VK_ERROR_SURFACE_LOST_KHR,
     "failed to query presentation support", ""},
    {"SurfaceCapabilities",
     "fail=vkGetPhysicalDeviceSurfaceCapabilitiesKHR@1:VK_ERROR_SURFACE_LOST_KHR", 0, retryable,
     RendererStage::Swapchain, initFailed, "failed to create the swapchain",
     "vkGetPhysicalDeviceSurfaceCapabilitiesKHR failed: -1000000000\n"},
    {"Swapchain", "fail=vkCreateSwapchainKHR@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, retryable,
     RendererStage::Swapchain, initFailed, "failed to create the swapchain",
     "Failed to create swapchain\n"},
    {"ImageViews", "fail=vkCreateImageView@3:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, retryable,
     RendererStage::Swapchain, initFailed, "failed to create swapchain image views",
     "Failed to create image views!\n"},
    {"MsaaImage", "fail=vkCreateImage@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 4, fatal,
     RendererStage::Targets, initFailed, "failed to create multisample targets",
     "Failed to create MSAA color image!\n"},
    {"MsaaMemory", "fail=vkAllocateMemory@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 4, fatal,
     RendererStage::Targets, initFailed, "failed to create multisample targets",
     "Failed to allocate MSAA color image memory!\n"},
    {"MsaaView", "fail=vkCreateImageView@6:VK_ERROR_OUT_OF_DEVICE_MEMORY", 4, fatal,
     RendererStage::Targets, initFailed, "failed to create multisample targets",
     "Failed to create MSAA color image view!\n"},
    {"RenderPass", "fail=vkCreateRenderPass@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create the render pass",
     "Failed to create render pass!\n"},
    {"DrawVertexModule", "fail=vkCreateShaderModule@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create per-draw vertex shader module\n"},
    {"FragmentModule", "fail=vkCreateShaderModule@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create fragment shader module\n"},
    {"MaskModule", "fail=vkCreateShaderModule@3:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create mask fragment shader module\n"},
    {"SetLayout", "fail=vkCreateDescriptorSetLayout@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create descriptor set layout!\n"},
    {"PipelineLayout", "fail=vkCreatePipelineLayout@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create pipeline layout!\n"},
    {"MainPipeline", "fail=vkCreateGraphicsPipelines@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create graphics pipeline!\n"},
    {"MaskIncrementPipeline", "fail=vkCreateGraphicsPipelines@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0,
     fatal, RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create mask increment pipeline!\n"},
    {"MaskDecrementPipeline", "fail=vkCreateGraphicsPipelines@3:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0,
     fatal, RendererStage::Pipelines, initFailed, "failed to create graphics pipelines",
     "Failed to create mask decrement pipeline!\n"},
    {"DepthImage", "fail=vkCreateImage@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Targets, initFailed, "failed to create swapchain framebuffers",
     "Failed to create depth/stencil image!\n"},
    {"DepthMemory", "fail=vkAllocateMemory@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Targets, initFailed, "failed to create swapchain framebuffers",
     "Failed to allocate depth/stencil image memory!\n"},
    {"DepthView", "fail=vkCreateImageView@6:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Targets, initFailed, "failed to create swapchain framebuffers",
     "Failed to create depth/stencil image view!\n"},
    {"Framebuffer", "fail=vkCreateFramebuffer@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Targets, initFailed, "failed to create swapchain framebuffers",
     "Failed to create framebuffer!\n"},
    {"PresentSemaphore", "fail=vkCreateSemaphore@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, retryable,
     RendererStage::Frames, initFailed, "failed to create image-based presentation synchronization",
     "Failed to create image-based render finished semaphore!\n"},
    {"CommandPool", "fail=vkCreateCommandPool@1:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, oom, "failed to create frame resources",
     "Failed to create frame resources. VkResult=-2\n"},
    {"CommandBuffers", "fail=vkAllocateCommandBuffers@1:VK_ERROR_OUT_OF_HOST_MEMORY", 0, fatal,
     RendererStage::Frames, VK_ERROR_OUT_OF_HOST_MEMORY, "failed to create frame resources",
     "Failed to create frame resources. VkResult=-1\n"},
    {"Timeline", "fail=vkCreateSemaphore@6:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, oom, "failed to create frame resources",
     "Failed to create frame resources. VkResult=-2\n"},
    {"FrameFence", "fail=vkCreateFence@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, oom, "failed to create frame resources",
     "Failed to create frame resources. VkResult=-2\n"},
    {"DefaultTexture", "fail=vkCreateImage@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to create default texture resources",
     "Failed to create default texture resources: Failed to create default texture image\n"},
    {"DefaultTextureCommands", "fail=vkAllocateCommandBuffers@3:VK_ERROR_OUT_OF_HOST_MEMORY", 0,
     fatal, RendererStage::Frames, initFailed, "failed to create default texture resources",
     "Failed to create default texture resources: Failed to allocate command buffer for default "
     "texture upload\n"},
    {"DefaultTextureEnd", "fail=vkEndCommandBuffer@1:VK_ERROR_OUT_OF_HOST_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to create default texture resources",
     "Failed to create default texture resources: Failed to end command buffer for default "
     "texture upload\n"},
    {"DefaultTextureSubmit", "fail=vkQueueSubmit@1:VK_ERROR_OUT_OF_HOST_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to create default texture resources",
     "Failed to create default texture resources: Failed to submit default texture upload "
     "commands\n"},
    {"DefaultTextureWait", "fail=vkWaitSemaphores@1:VK_ERROR_OUT_OF_HOST_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to create default texture resources",
     "Failed to create default texture resources: Failed to wait for default texture upload "
     "completion\n"},
    {"MeshBuffers", "fail=vkCreateBuffer@2:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to initialize mesh allocation",
     "Failed to initialize mesh buffer allocator\n"},
    {"MeshStaging", "fail=vkCreateBuffer@6:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to initialize mesh uploads",
     "Failed to initialize mesh upload manager\n"},
    {"Particles", "fail=vkCreateBuffer@8:VK_ERROR_OUT_OF_DEVICE_MEMORY", 0, fatal,
     RendererStage::Frames, initFailed, "failed to initialize particles",
     "Failed to initialize particle backend (capacity=65536)\n"},
};

// `WithParamInterface` adds the row to the existing fixture without a second `::testing::Test`
// base, which `TestWithParam` would bring. The TEST_F cases below share this class but have no
// parameter, so they must not call `GetParam`.
class BringUpFailureTest : public RendererFixture,
                           public ::testing::WithParamInterface<FailureRow> {};

TEST_P(BringUpFailureTest, GivesItsRecordAndLeavesNothingBehind) {
    const FailureRow& row = GetParam();
    // A failing `vkCreateDevice` also brings a message of its own, so it is added to the expected
    // ones before the fault can strike.
    if (row.stage == RendererStage::Device)
        expectedMessages_.push_back(::testing::HasSubstr("Failed to create device chain"));
    // The fault has to be given here, ahead of `initialize`, because the calls it counts are made
    // during the bring-up.
    openWindow(row.faults);
    const auto result = initialize(row.msaaSamples);
    EXPECT_TRUE(resultIs(result, row.kind, row.stage, row.code, row.message));
    EXPECT_EQ(output_.errors, row.errorLine);
    // Holds for both kinds of failure: even one that may be retried gives up its device, and the
    // next attempt makes a new one.
    EXPECT_EQ(renderer_->window_backend->device, VK_NULL_HANDLE);
    if (row.kind == fatal) {
        EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::Failed);
        EXPECT_EQ(renderer_->window_backend->surface, VK_NULL_HANDLE);
    } else {
        // A fresh surface from the factory, for a later attempt.
        EXPECT_EQ(renderer_->lifecycle, Vorel::VulkanRenderer::Lifecycle::Unbuilt);
        EXPECT_NE(renderer_->window_backend->surface, VK_NULL_HANDLE);
        // `build_device_stack` takes no arguments and works from what the renderer has stored, so
        // the instance must have outlived the failed attempt along with the new surface.
        EXPECT_EQ(renderer_->window_backend->instance, instance_->handle());
        // The second build succeeds because the fault names a single call. After
        // `vkCreateSwapchainKHR@1` has failed, the swapchain call of this attempt is no longer the
        // first.
        EXPECT_TRUE(capture([&] { return renderer_->build_device_stack(); }).ok());
    }
}

// The generator takes each row's name, giving tests such as
// `Rows/BringUpFailureTest.GivesItsRecordAndLeavesNothingBehind/Swapchain`.
INSTANTIATE_TEST_SUITE_P(Rows, BringUpFailureTest, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

// The same fault as the "Swapchain" row, but the factory has no new surface to give. The record
// then tells of the lost surface instead of the swapchain, and the failure still counts as
// retryable.
TEST_F(BringUpFailureTest, ARetryWithoutAFreshSurfaceSaysSo) {
    openWindow("fail=vkCreateSwapchainKHR@1:VK_ERROR_OUT_OF_DEVICE_MEMORY");
    const auto result = capture([&] {
        // Called directly to pass a factory that returns a null handle. The surface given beside
        // it is a real one, so the first attempt gets as far as creating the swapchain before the
        // factory is needed.
        return renderer_->initialize(
            instance_->handle(), makeSurface(),
            [](VkInstance) { return VkSurfaceKHR{VK_NULL_HANDLE}; }, 320, 240, 0, VK_NULL_HANDLE,
            nullptr);
    });
    EXPECT_TRUE(resultIs(result, retryable, RendererStage::Surface, VK_ERROR_SURFACE_LOST_KHR,
                         "failed to reacquire the surface for a later initialization retry"));
}

// The default texture's upload held on the queue past the upload wait and
// the teardown wait: the bring-up fails at once, yet nothing the GPU still
// uses is freed (the validation layer would say so) and the device stays
// until the GPU has finished, when a later cleanup releases it all.
TEST_F(BringUpFailureTest, AStalledUploadKeepsTheDeviceUntilTheGpuHasFinished) {
    // The first queue submission is the default texture's upload, the same call that the
    // "DefaultTextureSubmit" row makes fail.
    openWindow("stall=vkQueueSubmit@1:20000");
    // The upload's wait only looks.
    renderer_->frame_backend->oneShotTimeoutNs = 0;
    const auto result = initialize();
    // An upload wait that runs out is recorded just like one that fails, as in the
    // "DefaultTextureWait" row.
    EXPECT_TRUE(resultIs(result, fatal, RendererStage::Frames, initFailed,
                         "failed to create default texture resources"));
    // Both messages are required, in this order: the upload's failure first, then the teardown's
    // warning that it leaves the device in place.
    EXPECT_EQ(output_.errors,
              "Failed to create default texture resources: Failed to wait for default texture "
              "upload completion\nWarning: the GPU has not finished this renderer's work; its "
              "device stays until it has\n");
    // Must hold before the steps below, which use the device that the teardown kept.
    ASSERT_TRUE(renderer_->gpu_teardown_pending());
    const VkDevice device = renderer_->window_backend->device;
    ASSERT_NE(device, VK_NULL_HANDLE);
    const Vorel::VulkanFrameBackend& frames = *renderer_->frame_backend;
    // Waits for the serial of the last submission, which covers the stalled upload. The limit is
    // in nanoseconds, so 120 seconds; it keeps a GPU that never finishes from hanging the test.
    EXPECT_EQ(
        renderer_->frame_backend->wait(device, frames.lastSubmittedSerial, 120'000'000'000ull),
        VK_SUCCESS);
    // The end of the GPU's work releases nothing by itself. This further `cleanup` does, and only
    // after it do the pending flag and the device handle go.
    renderer_->cleanup();
    EXPECT_FALSE(renderer_->gpu_teardown_pending());
    EXPECT_EQ(renderer_->window_backend->device, VK_NULL_HANDLE);
}

} // namespace
} // namespace TeskTest
