/*
 * Injects one Vulkan failure into a chosen call and checks the renderer's answer for that frame
 * and its return to presenting afterwards. The parameterised test takes a row from one of three
 * tables, for acquisition, presentation and the frame's own fence, recording and submission work;
 * it renders a clean frame, then the faulted one, then one or two more. The plain tests below it
 * cover cases that need extra set-up between the frames. Faults are chosen by call count, so an
 * added or removed Vulkan call during bring-up or the first frame moves them to another place.
 */
#include "FrameFixture.h"

#include <ostream>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;
using Kind = Vorel::RendererResultKind;
using Stage = Vorel::RendererStage;

// One outcome row: a fault injected into the second frame (the bring-up
// submits once, to fill the default texture) and what render()
// answers for that frame. The frame after it always presents again.
struct OutcomeRow {
    // Also the suffix of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within its table.
    const char* name;
    // Reads as function@call:result. "fail=vkAcquireNextImageKHR@2:VK_TIMEOUT" makes the second
    // acquisition return VK_TIMEOUT.
    const char* fault;
    // Holds for the faulted frame alone; the test lifts it before the frame that must recover.
    bool recreationSuspended;
    Kind kind;
    Stage stage;
    // The code in the renderer's answer, not the injected one: a fault that was handled or
    // deferred gives VK_SUCCESS here.
    VkResult result;
    const char* message;
    // On standard error, when not empty.
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the row's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const OutcomeRow& row, std::ostream* out) {
    *out << row.name;
}

class FrameOutcomeTest : public FrameFixture, public ::testing::WithParamInterface<OutcomeRow> {};

TEST_P(FrameOutcomeTest, AnswersItsRowAndPresentsTheNextFrame) {
    const OutcomeRow& row = GetParam();
    // The fault is handed over before anything runs, as its call count includes the calls made by
    // the bring-up.
    bringUp(row.fault);
    // A clean first frame uses up the first call of each counted function, which is why most rows
    // name the second.
    ASSERT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
    // The fault must meet a frame the GPU is done with: an injected loss
    // leaves the real device running.
    waitForGpu();
    renderer_->recreation_suspended = row.recreationSuspended;
    EXPECT_TRUE(resultIs(renderFrame(), row.kind, row.stage, row.result, row.message));
    // A substring match, so a row may give just the part that matters: the acquisition row for a
    // lost device lists both recovery lines, the presentation row only the last.
    EXPECT_THAT(output_.errors, HasSubstr(row.error));
    // Success alone does not settle the frame. One that presented and then rebuilt the swapchain
    // answers Success at the Swapchain stage and still wants a redraw.
    EXPECT_EQ(renderer_->redraw_needed(),
              !(row.kind == Kind::Success && row.stage == Stage::Presentation));
    // With the suspension lifted, the next frame may do the rebuild that the faulted one had to
    // put off.
    renderer_->recreation_suspended = false;
    Vorel::RendererResult next = renderFrame();
    // A frame that left the swapchain marked for recreation rebuilds first.
    if (next.ok() && next.stage == Stage::Swapchain)
        next = renderFrame();
    EXPECT_TRUE(resultIs(next, Kind::Success, Stage::Presentation, VK_SUCCESS, ""))
        << output_.errors;
}

// Suboptimal still delivers an image, so under suspension the frame is drawn and presented as
// usual. Out of date and surface lost deliver none, so under suspension the frame is deferred, and
// otherwise the swapchain is rebuilt. Timeout and not ready are neither: they come back as
// retryable failures with their own code, 2 and 1 in the printed text.
const OutcomeRow acquisitionRows[] = {
    {"SuboptimalPresentsThenRecreates", "fail=vkAcquireNextImageKHR@2:VK_SUBOPTIMAL_KHR", false,
     Kind::Success, Stage::Swapchain, VK_SUCCESS, "", ""},
    {"SuboptimalWhileSuspendedOnlyPresents", "fail=vkAcquireNextImageKHR@2:VK_SUBOPTIMAL_KHR",
     true, Kind::Success, Stage::Presentation, VK_SUCCESS, "", ""},
    {"OutOfDateRecreates", "fail=vkAcquireNextImageKHR@2:VK_ERROR_OUT_OF_DATE_KHR", false,
     Kind::Success, Stage::Swapchain, VK_SUCCESS, "", ""},
    {"OutOfDateWhileSuspendedDefers", "fail=vkAcquireNextImageKHR@2:VK_ERROR_OUT_OF_DATE_KHR",
     true, Kind::Deferred, Stage::Swapchain, VK_SUCCESS, "swapchain recreation is suspended", ""},
    {"SurfaceLostSuspendsAndResumes", "fail=vkAcquireNextImageKHR@2:VK_ERROR_SURFACE_LOST_KHR",
     false, Kind::Success, Stage::Swapchain, VK_SUCCESS, "", ""},
    {"SurfaceLostWhileSuspendedDefers",
     "fail=vkAcquireNextImageKHR@2:VK_ERROR_SURFACE_LOST_KHR", true, Kind::Deferred,
     Stage::Surface, VK_SUCCESS, "surface recreation is suspended", ""},
    {"DeviceLostRecovers", "fail=vkAcquireNextImageKHR@2:VK_ERROR_DEVICE_LOST", false,
     Kind::Success, Stage::Recovery, VK_SUCCESS, "",
     "Vulkan device lost detected. Attempting recovery...\nVulkan device recovery completed.\n"},
    {"TimeoutIsRetryable", "fail=vkAcquireNextImageKHR@2:VK_TIMEOUT", false,
     Kind::RetryableFailure, Stage::Swapchain, VK_TIMEOUT, "failed to acquire a swapchain image",
     "Failed to acquire swapchain image! VkResult=2\n"},
    {"NotReadyIsRetryable", "fail=vkAcquireNextImageKHR@2:VK_NOT_READY", false,
     Kind::RetryableFailure, Stage::Swapchain, VK_NOT_READY,
     "failed to acquire a swapchain image", "Failed to acquire swapchain image! VkResult=1\n"},
};
// The first argument prefixes the test names, which lets the tables share row names such as
// OutOfDateRecreates.
INSTANTIATE_TEST_SUITE_P(Acquisition, FrameOutcomeTest, ::testing::ValuesIn(acquisitionRows),
                         [](const auto& info) { return std::string(info.param.name); });

// By now the frame has been submitted, so out of date under suspension counts as presented, where
// the same code at acquisition defers. A failure of another kind also leads to a rebuild; only
// when that is suspended does its own code reach the caller.
const OutcomeRow presentationRows[] = {
    {"SuboptimalRecreates", "fail=vkQueuePresentKHR@2:VK_SUBOPTIMAL_KHR", false, Kind::Success,
     Stage::Swapchain, VK_SUCCESS, "", ""},
    {"SuboptimalWhileSuspendedCounts", "fail=vkQueuePresentKHR@2:VK_SUBOPTIMAL_KHR", true,
     Kind::Success, Stage::Presentation, VK_SUCCESS, "", ""},
    {"OutOfDateRecreates", "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR", false,
     Kind::Success, Stage::Swapchain, VK_SUCCESS, "", ""},
    {"OutOfDateWhileSuspendedCounts", "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_DATE_KHR", true,
     Kind::Success, Stage::Presentation, VK_SUCCESS, "", ""},
    {"SurfaceLostSuspendsAndResumes", "fail=vkQueuePresentKHR@2:VK_ERROR_SURFACE_LOST_KHR", false,
     Kind::Success, Stage::Swapchain, VK_SUCCESS, "", ""},
    {"SurfaceLostWhileSuspendedDefers", "fail=vkQueuePresentKHR@2:VK_ERROR_SURFACE_LOST_KHR",
     true, Kind::Deferred, Stage::Surface, VK_SUCCESS, "surface recreation is suspended", ""},
    {"DeviceLostRecovers", "fail=vkQueuePresentKHR@2:VK_ERROR_DEVICE_LOST", false, Kind::Success,
     Stage::Recovery, VK_SUCCESS, "", "Vulkan device recovery completed.\n"},
    {"OtherFailureRecreates", "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_HOST_MEMORY", false,
     Kind::Success, Stage::Swapchain, VK_SUCCESS, "", "Failed to present swapchain image!\n"},
    {"OtherFailureWhileSuspendedIsRetryable",
     "fail=vkQueuePresentKHR@2:VK_ERROR_OUT_OF_HOST_MEMORY", true, Kind::RetryableFailure,
     Stage::Presentation, VK_ERROR_OUT_OF_HOST_MEMORY, "failed to present the swapchain image",
     "Failed to present swapchain image!\n"},
};
INSTANTIATE_TEST_SUITE_P(Presentation, FrameOutcomeTest, ::testing::ValuesIn(presentationRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Fence waits and resets happen once in the first frame, so the second frame's are call 2. Command
// buffer ends start with three from the bring-up and one from the first frame, which makes the
// second frame's call 5. The recording row expects VK_ERROR_INITIALIZATION_FAILED: the injected
// code does not reach the answer.
const OutcomeRow frameRows[] = {
    {"FenceTimeoutIsRetryable", "fail=vkWaitForFences@2:VK_TIMEOUT", false,
     Kind::RetryableFailure, Stage::Frames, VK_TIMEOUT, "frame completion wait timed out",
     "Fence wait timed out; probing for device loss\n"},
    {"FenceDeviceLostRecovers", "fail=vkWaitForFences@2:VK_ERROR_DEVICE_LOST", false,
     Kind::Success, Stage::Recovery, VK_SUCCESS, "", "Vulkan device recovery completed.\n"},
    // The acquired image's semaphore is consumed and its frame's fence
    // signalled by an empty batch; the validation layer would name either.
    {"SubmissionFailureIsRetryable", "fail=vkQueueSubmit@5:VK_ERROR_OUT_OF_HOST_MEMORY", false,
     Kind::RetryableFailure, Stage::Submission, VK_ERROR_OUT_OF_HOST_MEMORY,
     "failed to submit the frame command buffer",
     "Failed to submit draw command buffer! VkResult=-1\n"},
    {"SubmissionDeviceLostRecovers", "fail=vkQueueSubmit@5:VK_ERROR_DEVICE_LOST", false,
     Kind::Success, Stage::Recovery, VK_SUCCESS, "", "Vulkan device recovery completed.\n"},
    // The fence kept its signal: submitting it again would be invalid.
    {"ResetFailureIsRetryable", "fail=vkResetFences@2:VK_ERROR_OUT_OF_HOST_MEMORY", false,
     Kind::RetryableFailure, Stage::Frames, VK_ERROR_OUT_OF_HOST_MEMORY,
     "failed to reset the current frame", "Failed to reset frame resources! VkResult=-1\n"},
    {"ResetDeviceLostRecovers", "fail=vkResetFences@2:VK_ERROR_DEVICE_LOST", false, Kind::Success,
     Stage::Recovery, VK_SUCCESS, "", "Vulkan device recovery completed.\n"},
    // The bring-up's two one-shot uploads and its pipelines' warm-up end the
    // first three recordings.
    {"RecordingFailureIsRetryable", "fail=vkEndCommandBuffer@5:VK_ERROR_OUT_OF_HOST_MEMORY",
     false, Kind::RetryableFailure, Stage::Submission, VK_ERROR_INITIALIZATION_FAILED,
     "failed to record the frame command buffer", "Failed to record command buffer!\n"},
};
INSTANTIATE_TEST_SUITE_P(Frame, FrameOutcomeTest, ::testing::ValuesIn(frameRows),
                         [](const auto& info) { return std::string(info.param.name); });

class FrameFailureTest : public FrameFixture {};

TEST_F(FrameFailureTest, AnImageFenceTimeOutIsRetryableAndTheNextFramePresents) {
    // The first frame waits once, for its own fence; the second waits for
    // its own, then for the fence of whichever image it acquired.
    bringUp("fail=vkWaitForFences@3:VK_TIMEOUT");
    ASSERT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
    waitForGpu();
    // The first frame used slot 0 and the second uses slot 1, so each image now points at a fence
    // that is not the second frame's own. Otherwise the acquired image might have no earlier frame
    // to wait for, and the third wait would fall somewhere else.
    auto& frames = *renderer_->frame_backend;
    // Every image counts as still drawn by the first frame.
    for (VkFence& fence : renderer_->window_backend->generation.imagesInFlight)
        fence = frames.inFlightFences[0];
    EXPECT_TRUE(resultIs(renderFrame(), Kind::RetryableFailure, Stage::Frames, VK_TIMEOUT,
                         "swapchain image completion wait timed out"));
    EXPECT_THAT(output_.errors, HasSubstr("Image fence wait timed out\n"));
    // The timed-out frame had already acquired an image, and the next call answers with a
    // swapchain rebuild; presenting resumes one call later.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
}

TEST_F(FrameFailureTest, ARecordingFailureCancelsTheCaptureItHadRecorded) {
    bringUp("fail=vkEndCommandBuffer@5:VK_ERROR_OUT_OF_HOST_MEMORY");
    ASSERT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Presentation, VK_SUCCESS, ""));
    // Requested after the clean frame, so that the copy is recorded into the very command buffer
    // whose end fails.
    ASSERT_TRUE(renderer_->request_swapchain_capture());
    EXPECT_EQ(renderFrame().kind, Kind::RetryableFailure);
    // Rules out a poll that fails merely because the GPU is still busy.
    waitForGpu();
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    EXPECT_FALSE(renderer_->poll_swapchain_capture(pixels, width, height));
    EXPECT_EQ(renderer_->take_swapchain_capture_error(),
              "Screenshot capture was cancelled before submission");
    // The storage went with the cancellation: a new capture works.
    EXPECT_TRUE(resultIs(renderFrame(), Kind::Success, Stage::Swapchain, VK_SUCCESS, ""));
    EXPECT_EQ(captureFrame().width, windowWidth);
}

} // namespace
} // namespace TeskTest
