// A lock window must show its first frame or be given up with its reason:
// a session locked behind a surface that never maps shows only black, and
// a script told its lock screen is up could not try again.
#include "CompositorFixture.h"
#include "tests/support/wayland/ChannelLog.h"

#include <gmock/gmock.h>

#include <optional>
#include <string>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;

// The compositor's clock moves only when the test moves it, so that the
// back-off of failed presents can be watched without waiting for it.
class LockFirstFrameTest : public CompositorFixture {
protected:
    LockFirstFrameTest() {
        compositor_.steadyClock = [this] { return clockMs_; };
    }

    // A lock window made with these faults, which hold until the next one,
    // and what its first frame came to.
    uint32_t createLock(const std::string& faults) {
        layer_.setFaults(faults);
        const TeskWindowCreateOptions request = lockRequest();
        const uint32_t id = tesk_create_window(&request);
        if (id != 0) {
            compositor_.awaitLockFirstFrame(
                id, [this](const std::string& reason) { outcome_ = reason; });
        }
        return id;
    }
    // Pumps (the compositor tries first frames as it pumps) with the clock a
    // second further each time, until the first frame is settled.
    bool settles() {
        return pumpUntil([this] {
            clockMs_ += 1000.0;
            return outcome_.has_value();
        });
    }

    double clockMs_ = 1000.0;
    std::optional<std::string> outcome_;
};

struct FirstFrameFault {
    const char* name;
    const char* faults;
    const char* reason;
};

void PrintTo(const FirstFrameFault& fault, std::ostream* out) {
    *out << fault.name;
}

class LockFirstFrameFaultTest : public LockFirstFrameTest,
                                public ::testing::WithParamInterface<FirstFrameFault> {};

const FirstFrameFault firstFrameFaults[] = {
    {"swapchain_creation_fails", "fail=vkCreateSwapchainKHR@1+:VK_ERROR_INITIALIZATION_FAILED",
     "Lock window could not show its first frame: retryable failure at swapchain: "
     "failed to create the swapchain"},
    {"every_acquire_loses_the_surface", "fail=vkAcquireNextImageKHR@1+:VK_ERROR_SURFACE_LOST_KHR",
     "Lock window could not show its first frame: "},
};

// Presents back off while the clock stands still, the window is given up
// after its allowed presents with one log row, and the session stays locked.
TEST_P(LockFirstFrameFaultTest, AFirstFrameThatNeverShowsIsGivenUpAndTheSessionStaysLocked) {
    const FirstFrameFault& fault = GetParam();
    ChannelLog log("compositor");
    const uint32_t id = createLock(fault.faults);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(pumpUntil([&] { return window(id).lastResultValid; }));
    for (int pass = 0; pass < 20; ++pass) {
        compositor_.processInputEvents();
        compositor_.presentWindow(id);
    }
    EXPECT_FALSE(outcome_.has_value()) << "presents go on without the clock moving";

    ASSERT_TRUE(settles());
    EXPECT_THAT(*outcome_, HasSubstr(fault.reason));
    const std::string rows = log.text();
    EXPECT_THAT(rows,
                HasSubstr("[compositor] Lock window 1 gave up its first frame after " +
                          std::to_string(Tesk::LockFirstFrames::presentsAllowed) + " presents"));
    EXPECT_EQ(rows.find("gave up"), rows.rfind("gave up"));
    EXPECT_EQ(control().run("lock").text("state"), "locked");

    // Given up, the window is held back until its owner destroys it; the
    // session stays locked without it, and a new lock window shows.
    EXPECT_TRUE(compositor_.windowExists(id));
    compositor_.destroyWindow(id);
    outcome_.reset();
    const uint32_t again = createLock({});
    ASSERT_NE(again, 0u);
    ASSERT_TRUE(settles());
    EXPECT_EQ(*outcome_, "");
    EXPECT_TRUE(compositorShows("lock-surfaces 1"));
    EXPECT_EQ(control().run("lock").text("state"), "locked");
}

INSTANTIATE_TEST_SUITE_P(Faults, LockFirstFrameFaultTest, ::testing::ValuesIn(firstFrameFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The first frame shows while the compositor pumps, before anything is
// drawn; who asks later hears so at once, and so does who asks about a
// window that is gone.
TEST_F(LockFirstFrameTest, AFirstFrameShowsWithoutDrawingAndIsReportedToLaterAsks) {
    const uint32_t id = createLock({});
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(settles());
    EXPECT_EQ(*outcome_, "");
    EXPECT_TRUE(compositorShows("lock-surfaces 1"));
    std::optional<std::string> later;
    compositor_.awaitLockFirstFrame(id, [&](const std::string& reason) { later = reason; });
    EXPECT_EQ(later, "");
    compositor_.awaitLockFirstFrame(99, [&](const std::string& reason) { later = reason; });
    EXPECT_EQ(later, "Window does not exist");
}

} // namespace
} // namespace TeskTest
