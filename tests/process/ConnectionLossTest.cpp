// The executable on a private test compositor that goes away under a bar:
// the lost connection is reported once, and the process ends with 1.
#include "AssetDirectory.h"
#include "TeskProcess.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>

namespace {

// Gives the lost connection something to break: a bar kept on screen by a script that never quits.
// The literals are joined without line breaks, so a line comment in the script would swallow the
// rest.
const std::string barScript = "import * as log from 'Vorel/Log';"
                              "import { createWindow } from 'Tesk/Compositor';"
                              "export default function () { start(); }"
                              "async function start() {"
                              "  const id = await createWindow({role: 'bar', edge: 'top',"
                              "                                 namespace: 'tesk-lost'});"
                              "  log.info('bar ' + id); }";

// Counts overlapping matches too, as each search resumes one character after the last: "aa" is
// found twice in "aaa".
std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ConnectionLoss, IsReportedOnceBeforeTheProcessEndsWithAnError) {
    TeskTest::HeadlessCompositor compositor;
    // Must come before the process is started, which then connects to this compositor.
    compositor.exportEnvironment();
    TeskTest::VulkanLayerEnvironment layer;
    const AssetDirectory assets({{"index.js", barScript}});
    TeskProcess process(TESK_EXECUTABLE, {"-m", assets.path().string()}, "");
    ASSERT_TRUE(process.waitForOutput("bar 1"));
    // The bar is up on both sides before the compositor dies, so the loss hits an established
    // connection.
    ASSERT_TRUE(compositor.control().waitFor("mapped namespace=tesk-lost"));

    // SIGKILL cannot be caught, so the compositor closes nothing in an orderly way.
    kill(compositor.pid(), SIGKILL);
    const auto outcome = process.finish();
    ASSERT_FALSE(outcome.killed) << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 1) << outcome.errors;
    EXPECT_EQ(occurrences(outcome.errors, "Wayland connection lost"), 1u) << outcome.errors;
}

} // namespace
