// What a script pays for the GPU and the fonts at start: nothing until it
// imports the windows, and then one Vulkan instance for the whole process.
// The test layer holds every instance creation for an hour, so a process
// that made one on its own could not end within the test.
#include "CompositorScriptRun.h"
#include "EnvironmentOverride.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string heldInstance = "instance-delay-ms=3600000";

bool runsThread(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

struct QuitCase {
    const char* name;
    // Ends the process; "{ready}" logs 'ready' first.
    std::string body;
    bool interrupted;
};

void PrintTo(const QuitCase& quitCase, std::ostream* stream) {
    *stream << quitCase.name;
}

class WindowlessQuit : public ::testing::TestWithParam<QuitCase> {};

// Without a window nothing waits for the drivers: the process has no thread
// making an instance or loading fonts, and every way out ends it at once.
TEST_P(WindowlessQuit, EndsWithoutWaitingForTheGpu) {
    const std::string script = "import * as log from 'Vorel/Log';"
                               "import { on } from 'Vorel/Event';"
                               "import { quit, setRunState } from 'Vorel/Engine';"
                               "export default async () => { log.info('ready'); " +
                               GetParam().body + " };";
    CompositorScriptRun run(script, {}, heldInstance);
    ASSERT_TRUE(run.waitForRow("ready"));
    if (GetParam().interrupted) {
        const std::vector<std::string> threads = run.threadNames();
        EXPECT_FALSE(runsThread(threads, "vk-instance"));
        EXPECT_FALSE(runsThread(threads, "font-lookup"));
        run.interrupt();
    }
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    GpuStartTest, WindowlessQuit,
    ::testing::Values(QuitCase{"RunState", "await setRunState(6);", false},
                      QuitCase{"Quit", "quit();", false},
                      QuitCase{"Interrupt", "on('ready', () => {});", true}),
    [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

const std::string barsScript = R"(
import * as log from 'Vorel/Log';
import { setRunState } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  const first = (await C.listWindows()).length === 0;
  const id = await C.createWindow({role: 'bar', edge: first ? 'top' : 'bottom', thickness: 30});
  await C.setClearColour(id, first ? 1 : 0, first ? 0 : 1, 0, 1);
  if (first) {
    setRunState(7);
    return;
  }
  log.info('second run');
}
)";

// A script that imports the windows draws its bar, and the bar of the script
// after a restart comes from the same instance.
TEST(GpuStartTest, BarsBeforeAndAfterARestartShareOneInstance) {
    CompositorScriptRun run(barsScript, {}, {}, {}, {"--verbose", "vulkan"});
    ASSERT_TRUE(run.waitForRow("second run"));
    EXPECT_TRUE(run.waitForPixel(10, 10, 0xff0000));
    EXPECT_TRUE(run.waitForPixel(10, 710, 0x00ff00));
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    const std::string made = "Created the Vulkan instance the windows share";
    size_t count = 0;
    for (size_t at = outcome.output.find(made); at != std::string::npos;
         at = outcome.output.find(made, at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << outcome.output;
}

// A bar whose first GPU work (the default texture's upload) the test layer
// holds on the queue for an hour: the bring-up's wait for it runs out and
// createWindow rejects with the reason, while the device and what the GPU
// still uses are left alone; Ctrl-C ends the process, whether it comes while
// the window is being made or after the refusal.
const std::string stalledBarScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
export default function () {
  C.createWindow({role: 'bar', edge: 'top', thickness: 30}).then(
    (id) => log.info('created ' + id), (e) => log.info('refused: ' + e.message));
}
)";

struct StalledBarCase {
    const char* name;
    // The output after which Ctrl-C comes.
    const char* interruptAfter;
};

class StalledBar : public ::testing::TestWithParam<StalledBarCase> {};

TEST_P(StalledBar, IsRefusedAndAnInterruptEndsTheProcess) {
    // The device left at work to the process's end keeps driver objects the
    // leak checker finds no reference to.
    const EnvironmentOverride noLeakCheck("ASAN_OPTIONS",
                                          EnvironmentOverride::asanOptionsWith("detect_leaks=0"));
    CompositorScriptRun run(stalledBarScript, {}, "stall=vkQueueSubmit@1:3600000", {},
                            {"--verbose", "vulkan"});
    ASSERT_TRUE(run.waitForRow(GetParam().interruptAfter)) << run.finish().errors;
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "[ info ] refused: Vulkan renderer initialization failed"),
              rows.end())
        << outcome.output << outcome.errors;
    EXPECT_NE(outcome.errors.find("Failed to wait for default texture upload completion"),
              std::string::npos)
        << outcome.errors;
}

INSTANTIATE_TEST_SUITE_P(GpuStartTest, StalledBar,
                         ::testing::Values(StalledBarCase{"InterruptedWhileMade",
                                                          "Initializing VulkanRenderer"},
                                           StalledBarCase{"InterruptedWhenRefused", "refused: "}),
                         [](const ::testing::TestParamInfo<StalledBarCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
