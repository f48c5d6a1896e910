/*
 * Follows a raw window from its options to a reserved output and a live session, and checks what
 * is given back when that fails or the window goes away. Some tests create whole windows through
 * the C function, others run only the preparation phase to read its error or inspect the pending
 * window. The compositor refers to the session weakly, so its lifetime follows the windows: the
 * first raw window brings it up and the last one ends it.
 */
#include "RawWindowFixture.h"

#include "compositor/WindowCreation.h"
#include "renderer/VulkanDeviceSelection.h"

#include <gmock/gmock.h>

namespace TeskTest {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

class RawWindowPreparationTest : public RawWindowFixture {};

TEST_F(RawWindowPreparationTest, ARawWindowTakesItsOutputsSizeAndTheSessionsInstance) {
    const uint32_t id = createRawWindow("FAKE-2");
    ASSERT_EQ(id, 1u);
    Vorel::Window& raw = window(id);
    EXPECT_EQ(raw.width, 320);
    EXPECT_EQ(raw.height, 240);
    EXPECT_EQ(raw.instance, session().instance());
    EXPECT_TRUE(compositor_.isRawWindow(id));
    EXPECT_EQ(output(id).metadata().name, "FAKE-2");
    // The output reports 60000 millihertz; the window's rate is in whole hertz.
    EXPECT_EQ(compositor_.getWindowRefreshHz(id), 60u);
    EXPECT_TRUE(raw.renderer->raw_output);
    EXPECT_TRUE(presentFirstFrame(id));
}

TEST_F(RawWindowPreparationTest, TheSessionGetsTheTerminalAndTheRequestedPosition) {
    // Must be set before the first window, since the path is handed to the factory when the
    // session is made.
    compositor_.rawTtyPath = "/dev/tty7";
    TeskWindowCreateOptions options{};
    // No display is named, so each of the two windows gets one that is still free.
    options.role = TESK_WINDOW_ROLE_RAW;
    options.hasPosition = true;
    options.positionX = 1280;
    options.positionY = -5;
    ASSERT_NE(tesk_create_window(&options), 0u);
    options.hasPosition = false;
    ASSERT_NE(tesk_create_window(&options), 0u);
    EXPECT_EQ(session().ttyPath, "/dev/tty7");
    ASSERT_EQ(session().preparedPositions.size(), 2u);
    ASSERT_TRUE(session().preparedPositions[0]);
    EXPECT_EQ(session().preparedPositions[0]->x, 1280.0f);
    EXPECT_EQ(session().preparedPositions[0]->y, -5.0f);
    // A window without a position passes none at all, which is different from asking for 0, 0.
    EXPECT_FALSE(session().preparedPositions[1]);
}

TEST_F(RawWindowPreparationTest, FailedPreparationsUseNoWindowIdAndReleaseTheBackend) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // Window 1 holds FAKE-1, so this fails at the reservation; BROKEN is free and fails later, at
    // its surface.
    EXPECT_EQ(rawPreparationError("FAKE-1"), "Raw output is already reserved");
    EXPECT_EQ(rawPreparationError("BROKEN"), "No compatible free display plane/surface for BROKEN");
    // The two failures in between used up no id.
    EXPECT_EQ(createRawWindow("FAKE-2"), 2u);
    // The failed creation released its output: another window may take it.
    ASSERT_TRUE(tesk_destroy_window(1));
    EXPECT_EQ(createRawWindow("BROKEN"), 0u);
    ASSERT_TRUE(tesk_destroy_window(2));
    std::string error;
    // With raw windows about, a Wayland reservation would be refused. It succeeds only if both
    // windows and all the failed attempts have let go of the raw backend.
    EXPECT_NE(compositor_.reserveBackend(Tesk::OutputBackend::Wayland, error), nullptr) << error;
}

TEST_F(RawWindowPreparationTest, OnlyTheRawOutputsGpuIsSuitable) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_RAW;
    std::string error;
    auto pending = TeskInternal::prepareWindow(&options, &error);
    ASSERT_NE(pending, nullptr) << error;
    const auto& candidates = pending->creation->candidates;
    ASSERT_FALSE(candidates.empty());
    // Every GPU stays in the list, but only the one that drives the output is marked suitable.
    for (const auto& candidate : candidates) {
        EXPECT_EQ(candidate.suitable, candidate.physicalDevice ==
                                          session().physicalDevice(*pending->creation->output));
    }
    EXPECT_FALSE(pending->options.transparent);
    EXPECT_EQ(pending->creation->output->backend(), Tesk::OutputBackend::Raw);
}

TEST_F(RawWindowPreparationTest, ListingDisplaysWithoutARawWindowLeavesNoSession) {
    std::string error;
    // BROKEN is listed too: its missing surface shows only when a window is prepared.
    EXPECT_THAT(compositor_.discoverRaw(error),
                ElementsAre(Field(&Tesk::OutputMetadata::name, "FAKE-1"),
                            Field(&Tesk::OutputMetadata::name, "FAKE-2"),
                            Field(&Tesk::OutputMetadata::name, "BROKEN")));
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // Taken after the window exists, because the listing above and the window each needed a
    // session made.
    const int made = sessionsMade_;
    EXPECT_EQ(compositor_.discoverRaw(error).size(), 3u);
    EXPECT_EQ(sessionsMade_, made) << "the live session answers";
}

TEST_F(RawWindowPreparationTest, TheLastRawWindowEndsTheSessionAndTheNextMakesANewOne) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    ASSERT_TRUE(tesk_destroy_window(1));
    EXPECT_EQ(compositor_.rawSession.lock(), nullptr);
    // The id moves on to 2 although window 1 is gone: a destroyed window's id is not handed out
    // again here.
    ASSERT_EQ(createRawWindow("FAKE-1"), 2u);
    EXPECT_EQ(sessionsMade_, 2);
}

TEST_F(RawWindowPreparationTest, RawAndWaylandWindowsDoNotMix) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    TeskWindowCreateOptions bar{};
    bar.role = TESK_WINDOW_ROLE_BAR;
    bar.roleOptions.bar.thickness = 20;
    std::string error;
    EXPECT_EQ(TeskInternal::prepareWindow(&bar, &error), nullptr);
    EXPECT_EQ(error, "Wayland and raw windows cannot be mixed in one process");
    // The refused bar leaves the running raw window untouched.
    EXPECT_TRUE(compositor_.windowExists(1));
}

TEST_F(RawWindowPreparationTest, WithoutARawBackendThereIsNoRawOutput) {
    // Without a factory both preparation and discovery fail with the same message, and discovery
    // returns an empty list.
    compositor_.rawSessionFactory = nullptr;
    EXPECT_EQ(rawPreparationError("FAKE-1"), "Raw display output is not available");
    std::string error;
    EXPECT_TRUE(compositor_.discoverRaw(error).empty());
    EXPECT_EQ(error, "Raw display output is not available");
}

TEST_F(RawWindowPreparationTest, EventsGoThroughTheRawSessionWhileItLives) {
    ASSERT_EQ(createRawWindow("FAKE-1"), 1u);
    // One round of event processing pumps the session exactly once.
    compositor_.processInputEvents();
    EXPECT_EQ(session().pumps, 1);
}

} // namespace
} // namespace TeskTest
