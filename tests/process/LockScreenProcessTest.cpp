// A lock screen that a script makes while it starts, through the executable
// on the test compositor: createWindow settles once the lock surface has
// shown its first frame (nothing is drawn while a script starts), and
// rejects with the reason when that frame can never be shown; the session
// stays locked either way.
#include "AssetDirectory.h"
#include "LogRows.h"
#include "TeskProcess.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string lockScreenScript =
    "import * as log from 'Vorel/Log';"
    "import { quit } from 'Vorel/Engine';"
    "import { createWindow } from 'Tesk/Compositor';"
    "export default function () { show(); }"
    "async function show() {"
    "  try { log.info('lock shown ' + await createWindow({role: 'lock'})); }"
    "  catch (e) { log.info('lock refused: ' + e.message); }"
    "  quit(); }";

struct LockScreenCase {
    const char* name;
    const char* faults;
    const char* row;
};

void PrintTo(const LockScreenCase& lockCase, std::ostream* out) {
    *out << lockCase.name;
}

const LockScreenCase lockScreenCases[] = {
    {"Shown", "", "[ info ] lock shown 1"},
    {"NoSwapchain", "fail=vkCreateSwapchainKHR@1+:VK_ERROR_INITIALIZATION_FAILED",
     "[ info ] lock refused: Lock window could not show its first frame: retryable failure at "
     "swapchain: failed to create the swapchain"},
};

class LockScreenProcess : public ::testing::TestWithParam<LockScreenCase> {};

TEST_P(LockScreenProcess, CreateWindowSettlesWithTheFirstFrameAndTheSessionStaysLocked) {
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer(GetParam().faults);
    const AssetDirectory assets({{"index.js", lockScreenScript}});
    TeskProcess process(TESK_EXECUTABLE, {"-m", assets.path().string()}, "");
    const auto outcome = process.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(logRowsOf(outcome.output), std::vector<std::string>{GetParam().row})
        << outcome.output << outcome.errors;
    EXPECT_EQ(compositor.control().run("lock").text("state"), "locked");
}

INSTANTIATE_TEST_SUITE_P(Tesk, LockScreenProcess, ::testing::ValuesIn(lockScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
