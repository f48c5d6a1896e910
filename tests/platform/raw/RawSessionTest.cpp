/*
 * Checks what a raw session answers with no display to drive: discovery and preparation hand back
 * nothing and fill the caller's error text, and queries about outputs and devices return empty or
 * false. The rest covers waiting on an eventfd and the quit flag, neither of which needs a VT to
 * be taken first.
 */
#include "platform/raw/RawSession.h"

#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace {

constexpr const char* noDisplay = "No DRM/KMS display is available";

TEST(RawSessionTest, FindsAndReservesNoDisplayAndHasNoOutputOrDeviceToServe) {
    Tesk::RawSession session("/dev/tty3");
    EXPECT_EQ(session.terminal(), "/dev/tty3");
    std::string error;
    EXPECT_TRUE(session.discover(error).empty());
    EXPECT_EQ(error, noDisplay);
    // Cleared so that the text checked next must come from prepare, not from discover.
    error.clear();
    EXPECT_EQ(session.prepare("", Point(10.0f, 20.0f), error), nullptr);
    EXPECT_EQ(error, noDisplay);
    EXPECT_EQ(session.instance(), VK_NULL_HANDLE);
    EXPECT_EQ(session.physicalDevice(), VK_NULL_HANDLE);
    session.ensureFocus();
    EXPECT_FALSE(session.focus(nullptr));
    EXPECT_FALSE(session.position(nullptr, Point(0.0f, 0.0f)));
    EXPECT_TRUE(session.devices().empty());
    EXPECT_FALSE(session.mapDevice("event0", ""));
}

TEST(RawSessionTest, WaitEndsWithTheWakeOrTheTimeoutAndReportsNoRawEvents) {
    Tesk::RawSession session;
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(wake, 0);
    // The counter is still 0, so the zero limit ends this wait.
    EXPECT_FALSE(session.wait(wake, 0.0));
    const std::uint64_t one = 1;
    ASSERT_EQ(write(wake, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    // Without a limit only the wake can end it.
    EXPECT_FALSE(session.wait(wake, std::nullopt));
    close(wake);
}

TEST(RawSessionTest, RemembersAQuitRequest) {
    Tesk::RawSession session;
    EXPECT_FALSE(session.terminationRequested());
    session.noteTerminationRequest();
    EXPECT_TRUE(session.terminationRequested());
}

} // namespace
