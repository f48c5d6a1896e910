/*
 * Drives window creation, presentation and destruction against a test compositor, once per role
 * and then through the failure paths. A window is made in one call through the C function, or in
 * two steps with prepareWindow and finishWindow, which lets a test look at it or drop it in
 * between. The tests then compare two views: the ids that compositor_ holds and what the test
 * compositor reports of surfaces and pixels. Ids are compared as exact numbers, so the order and
 * number of creations within a test matter.
 */
#include "CompositorFixture.h"

#include "compositor/WindowCreation.h"
#include "platform/wayland/WaylandClient.h"
#include "tests/support/wayland/ChannelLog.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace TeskTest {
namespace {

using ::testing::HasSubstr;

// One role: its request, how the test compositor names its surface, and a
// pixel (on a 1280x720 output) that the surface covers.
struct RoleCase {
    // Becomes the end of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    // Called twice in the test, for the first window and for the one made after its destruction.
    std::function<TeskWindowCreateOptions()> request;
    const char* selector;
    int probeX;
    int probeY;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in RoleCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const RoleCase& role, std::ostream* out) {
    *out << role.name;
}

// The bars are probed midway through their thickness: 40 pixels along the top gives y = 20, and 50
// along the left side gives x = 25.
const RoleCase roleCases[] = {
    {"bar_top", [] { return barRequest(0, 40, "tesk-bar"); }, "namespace=tesk-bar", 640, 20},
    {"bar_left", [] { return barRequest(2, 50, "tesk-bar"); }, "namespace=tesk-bar", 25, 400},
    {"overlay", [] { return overlayRequest(200, 100, "tesk-overlay"); }, "namespace=tesk-overlay",
     60, 60},
    {"background", [] { return backgroundRequest("tesk-background"); },
     "namespace=tesk-background", 640, 600},
    {"window", [] { return toplevelRequest(320, 240, "tesk-window"); }, "app_id=tesk-window", 640,
     360},
    {"lock", [] { return lockRequest(); }, "role=lock", 640, 360},
};

class WindowRoleTest : public CompositorFixture, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(WindowRoleTest, IsCreatedDrawnAndDestroyedThroughTheCFunctions) {
    const RoleCase& role = GetParam();
    const TeskWindowCreateOptions request = role.request();
    const uint32_t id = tesk_create_window(&request);
    ASSERT_EQ(id, 1u);
    EXPECT_EQ(compositor_.listWindows(), std::vector<uint32_t>{1});
    // Asserted, not expected, because the client is dereferenced below.
    ASSERT_NE(compositor_.getWaylandClient(id), nullptr);
    ASSERT_NE(compositor_.getOutput(id), nullptr);
    EXPECT_FALSE(compositor_.isRawWindow(id));
    EXPECT_EQ(compositor_.getWindowRefreshHz(id), 60u);

    ASSERT_TRUE(presentColour(id, 1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(compositor_.getWaylandClient(id)->is_frame_presented());
    EXPECT_TRUE(showsColour(role.probeX, role.probeY, 0xFF0000));
    // A second colour proves that a later frame replaces the first, which one present could not
    // show.
    ASSERT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
    EXPECT_TRUE(showsColour(role.probeX, role.probeY, 0x0000FF));

    compositor_.destroyWindow(id);
    EXPECT_FALSE(compositor_.windowExists(id));
    // The window must be gone on the compositor's side too, not just from our own list.
    EXPECT_TRUE(compositorShows(std::string("gone ") + role.selector));

    // Ids only grow.
    const TeskWindowCreateOptions again = role.request();
    EXPECT_EQ(tesk_create_window(&again), 2u);
}

// The lambda names each instance after its role, as in Roles/WindowRoleTest.<test>/bar_top, where
// the default would be an index.
INSTANTIATE_TEST_SUITE_P(Roles, WindowRoleTest, ::testing::ValuesIn(roleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a session lock the lock role fails closed: no window, no id used,
// and the backend stays free for what comes next.
class NoSessionLockTest : public CompositorFixture {
protected:
    NoSessionLockTest()
        : CompositorFixture({.without = "ext_session_lock_manager_v1"}) {}
};

TEST_F(NoSessionLockTest, LockWindowIsRefusedWithItsReason) {
    const TeskWindowCreateOptions lock = lockRequest();
    std::string error;
    // Asked both ways because prepareWindow hands back the reason, while the C function can tell
    // of a refusal just by returning 0.
    EXPECT_EQ(TeskInternal::prepareWindow(&lock, &error), nullptr);
    EXPECT_EQ(error, "Compositor session locking is unavailable");
    EXPECT_EQ(tesk_create_window(&lock), 0u);
    EXPECT_TRUE(compositor_.listWindows().empty());

    std::string mixing;
    // A raw reservation succeeds only if the refused lock left no hold on the backend. The result
    // is not kept past this statement, and the Wayland bar made next must succeed.
    EXPECT_NE(compositor_.reserveBackend(Tesk::OutputBackend::Raw, mixing), nullptr);
    const TeskWindowCreateOptions bar = barRequest(0, 30, "tesk-bar");
    EXPECT_EQ(tesk_create_window(&bar), 1u);
}

class WindowLifecycleTest : public CompositorFixture {};

TEST_F(WindowLifecycleTest, APendingWindowGivenUpReleasesItsSurfaceAndLeaseButKeepsItsId) {
    const TeskWindowCreateOptions bar = barRequest(0, 30, "tesk-pending");
    std::string error;
    auto pending = TeskInternal::prepareWindow(&bar, &error);
    ASSERT_NE(pending, nullptr) << error;
    EXPECT_FALSE(pending->creation->candidates.empty());
    // Just the thickness of 30 was requested; the length has come from the 1280-pixel output
    // before the window is finished.
    EXPECT_EQ(pending->creation->width, 1280);
    EXPECT_EQ(pending->creation->height, 30);
    EXPECT_TRUE(compositor_.listWindows().empty());
    std::string mixing;
    // The pending window already holds the backend for Wayland, although it is not listed yet, so
    // a raw reservation is refused.
    EXPECT_EQ(compositor_.reserveBackend(Tesk::OutputBackend::Raw, mixing), nullptr);

    pending.reset();
    EXPECT_TRUE(compositorShows("gone namespace=tesk-pending"));
    EXPECT_NE(compositor_.reserveBackend(Tesk::OutputBackend::Raw, mixing), nullptr);
}

TEST_F(WindowLifecycleTest, DestroyRequestedInsideThePumpWaitsForItsEnd) {
    const TeskWindowCreateOptions bar = barRequest(0, 30, "tesk-bar");
    const uint32_t id = tesk_create_window(&bar);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
    // The frame asked for when the window was made or configured may still
    // be coming: it must not reach the hook below, made for the next one.
    ASSERT_TRUE(pumpUntil([&] { return !window(id).framePending; }));
    bool existedInHook = false;
    // The second call checks that a repeated request is harmless: the log below must show one
    // removal. The window must still exist right after both calls, since the client whose hook is
    // running belongs to it.
    compositor_.getWaylandClient(id)->on_frame_done = [&] {
        compositor_.destroyWindow(id);
        compositor_.destroyWindow(id);
        existedInHook = compositor_.windowExists(id);
    };
    // A Wayland frame callback takes effect with the surface's next commit, hence the present that
    // follows the request.
    compositor_.requestFrame(id);
    ASSERT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
    // Opened after the drawing, so that the exact comparison below sees the destruction's lines
    // alone.
    ChannelLog log("compositor");
    ASSERT_TRUE(pumpUntil([&] { return !compositor_.windowExists(id); }));
    EXPECT_TRUE(existedInHook);
    EXPECT_EQ(log.text(), "[compositor] Removed Wayland client with ID: 1\n"
                          "[compositor] Destroyed window 1\n");
}

// A renderer that cannot be brought up takes the whole window with it, but
// the id it was given stays used.
TEST_F(WindowLifecycleTest, AFatalRendererBringUpGivesTheWindowUpAndUsesItsId) {
    // The plus makes every call from the first one fail, so both attempts below meet the fault.
    layer_.setFaults("fail=vkCreateDevice@1+:VK_ERROR_INITIALIZATION_FAILED");
    const TeskWindowCreateOptions bar = barRequest(0, 30, "tesk-doomed");
    std::string error;
    auto pending = TeskInternal::prepareWindow(&bar, &error);
    ASSERT_NE(pending, nullptr) << error;
    EXPECT_EQ(TeskInternal::finishWindow(pending, VK_NULL_HANDLE, "native", &error), 0u);
    EXPECT_EQ(error, "Vulkan renderer initialization failed");
    pending.reset();
    EXPECT_TRUE(compositorShows("gone namespace=tesk-doomed"));
    EXPECT_EQ(tesk_create_window(&bar), 0u);
    EXPECT_TRUE(compositor_.listWindows().empty());

    layer_.setFaults("");
    const uint32_t id = tesk_create_window(&bar);
    // Ids 1 and 2 went to the two failed attempts, the one finished by hand and the one through
    // the C function. A lock refused in prepareWindow, by contrast, uses none.
    EXPECT_EQ(id, 3u);
    EXPECT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
}

// A bring-up that can be tried again registers the window; presenting it
// builds what was missing.
TEST_F(WindowLifecycleTest, ARetryableRendererBringUpStillRegistersTheWindow) {
    // Without a plus just the first swapchain creation fails, so a later attempt can succeed.
    layer_.setFaults("fail=vkCreateSwapchainKHR@1:VK_ERROR_OUT_OF_DATE_KHR");
    const TeskWindowCreateOptions bar = barRequest(0, 30, "tesk-retry");
    const uint32_t id = tesk_create_window(&bar);
    ASSERT_EQ(id, 1u);
    EXPECT_TRUE(window(id).lastResultValid);
    EXPECT_EQ(window(id).lastResultKind,
              static_cast<int32_t>(Vorel::RendererResultKind::RetryableFailure));
    // Frames are drawn until one shows: the first attempts rebuild.
    window(id).renderer->set_clear_color(0.0f, 1.0f, 0.0f, 1.0f);
    // The present is asked for anew on each turn, as an attempt that rebuilds may show nothing.
    // The probe (640, 15) is the middle of the 30-pixel bar.
    EXPECT_TRUE(pumpUntil([&] {
        window(id).needsPresent = true;
        compositor_.presentWindow(id);
        return control().pixel(640, 15) == 0x00FF00;
    }));
}

TEST_F(WindowLifecycleTest, PresentResultsAreLoggedWhenTheyChange) {
    const TeskWindowCreateOptions bar = barRequest(0, 30, "tesk-bar");
    const uint32_t id = tesk_create_window(&bar);
    ASSERT_NE(id, 0u);
    ChannelLog log("renderer");
    ASSERT_TRUE(presentColour(id, 0.0f, 1.0f, 0.0f));
    ASSERT_TRUE(presentColour(id, 0.0f, 0.0f, 1.0f));
    // Two presents succeed but one line is logged: the second success is no change from the first.
    EXPECT_EQ(log.text(),
              "VulkanRenderer window 1 transitioned to success at presentation (VkResult=0)\n");
    EXPECT_TRUE(window(id).lastResultValid);
}

} // namespace
} // namespace TeskTest
