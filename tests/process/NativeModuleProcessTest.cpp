#include "AssetDirectory.h"
#include "TeskProcess.h"
#include "native/PluginLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The lines of one plugin, in the order written.
Lines linesOf(const Vorel::Testing::PluginLog& log, const std::string& module) {
    Lines lines;
    for (const std::string& line : log.lines()) {
        if (line.starts_with(module + " ")) {
            lines.push_back(line);
        }
    }
    return lines;
}

Lines withoutUpdates(const Lines& lines) {
    Lines kept;
    for (const std::string& line : lines) {
        if (line != "counter scriptUpdate other" && line != "counter engineSolve main") {
            kept.push_back(line);
        }
    }
    return kept;
}

// The script quits once the module has seen three script updates; then the
// scripts shut down on their thread and the engine on the main thread.
TEST(NativeModuleProcess, HooksRunOnTheirThreadsAndShutDownInOrderAtQuit) {
    const Vorel::Testing::PluginLog log;
    const AssetDirectory assets(AssetDirectory::Files{
        {"index.js", "import { quit } from 'Vorel/Engine';"
                     "import { on } from 'Vorel/Event';"
                     "export default function () { on('ready', async () => {"
                     "  const m = await import('Module/counter');"
                     "  const check = () => m.scriptUpdates() >= 3 ? quit() : setTimeout(check, 5);"
                     "  check(); }); }"}});
    TeskProcess process(TESK_EXECUTABLE, {"-n", TESK_TEST_PLUGIN_DIR, "-m", assets.path().string()},
                        "");
    const auto outcome = process.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;

    Lines lines = linesOf(log, "counter");
    ASSERT_GE(lines.size(), 5u) << outcome.output;
    EXPECT_EQ(lines.front(), "counter integrate other");
    const Lines shutdown(lines.end() - 4, lines.end());
    EXPECT_EQ(shutdown, (Lines{"counter shutdownScript other", "counter shutdownEngine main",
                               "counter destroy main", "counter unload main"}));
    for (auto line = lines.begin() + 1; line != lines.end() - 4; ++line) {
        EXPECT_TRUE(*line == "counter scriptUpdate other" || *line == "counter engineSolve main")
            << *line;
    }
}

// The first run restarts the scripts (run state 7), the second quits: the
// module is shut down and its library closed before the new runtime loads it.
TEST(NativeModuleProcess, ARestartClosesTheModuleAndTheNewRuntimeLoadsItAgain) {
    const Vorel::Testing::PluginLog log;
    const AssetDirectory assets(AssetDirectory::Files{
        {"index.js", "import { quit, setRunState } from 'Vorel/Engine';"
                     "import { on } from 'Vorel/Event';"
                     "export default function () { on('ready', async () => {"
                     "  const m = await import('Module/counter');"
                     "  if (m.integrations() === 1) { setRunState(7); } else { quit(); } }); }"}});
    TeskProcess process(TESK_EXECUTABLE, {"-n", TESK_TEST_PLUGIN_DIR, "-m", assets.path().string()},
                        "");
    const auto outcome = process.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;

    const Lines run{"counter integrate other", "counter shutdownScript other",
                    "counter shutdownEngine main", "counter destroy main", "counter unload main"};
    Lines twice = run;
    twice.insert(twice.end(), run.begin(), run.end());
    EXPECT_EQ(withoutUpdates(linesOf(log, "counter")), twice) << outcome.output;
}

} // namespace
