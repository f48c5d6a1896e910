// What a script pays for the GPU and the fonts at start: nothing until it
// imports the windows, and then one Vulkan instance for the whole process.
// The test layer holds every instance creation for an hour, so a process
// that made one on its own could not end within the test.
#include "CompositorScriptRun.h"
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
export default async function () {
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

} // namespace
