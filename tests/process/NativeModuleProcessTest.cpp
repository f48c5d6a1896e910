#include "AssetDirectory.h"
#include "CompositorScriptRun.h"
#include "LogRows.h"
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

Lines infoRowsOf(const std::string& output) {
    Lines rows;
    for (const std::string& row : logRowsOf(output)) {
        if (row.starts_with("[ info ]")) {
            rows.push_back(row);
        }
    }
    return rows;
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

// The module's text takes its font from the window's renderer and is never
// released: it outlives the window, is changed and measured afterwards (by
// the font it kept; with no renderer no glyph is built) and goes with the
// runtime's handles at quit, while the process ends cleanly.
TEST(NativeModuleProcess, AModulesTextOutlivesItsWindowAndTheProcessQuitsCleanly) {
    CompositorScriptRun run(R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default function () { start(); }
async function start() {
  const m = await import('Module/renderables');
  const id = await C.createWindow({role: 'window', title: 'Texts', size: {x: 300, y: 200}});
  const text = m.makeText();
  const shown = (await m.showText(text, id, 'DejaVu Sans', 'HH', 32)).split(' ');
  log.info(['shown', ...shown.slice(0, 3), shown[3] > 0, shown[4] > 0].join(' '));
  await C.destroyWindow(id);
  const after = (await m.showText(text, id, 'DejaVu Sans', 'H H', 16)).split(' ');
  log.info(['after', ...after.slice(0, 3), after[4] > 0, after[4] < shown[4]].join(' '));
  quit();
}
)",
                            {}, {}, TESK_TEST_PLUGIN_DIR);
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output << outcome.errors;
    EXPECT_EQ(infoRowsOf(outcome.output),
              (Lines{"[ info ] shown 1 1 1 true true", "[ info ] after 0 1 1 true true"}))
        << outcome.output << outcome.errors;
}

// A module installs its window-level handler set from its script function
// and again from a thread of its own; the script keeps a set of its own
// beside it. Each owner replaces only its own set, and both hear the window
// (target 0) pressed.
TEST(NativeModuleProcess, AModulesWindowHandlersAndTheScriptsKeepEachTheirOwn) {
    CompositorScriptRun run(R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import { setHandlers } from 'Vorel/Input';
const until = async (holds) => {
  while (!holds()) await new Promise((resolve) => setTimeout(resolve, 20));
};
export default function () { listen(); }
async function listen() {
  const m = await import('Module/inputowner');
  const id = await C.createWindow({role: 'window', title: 'Owners', size: {x: 300, y: 200}});
  const heardTwice = async (presses) => {
    await until(() => m.heard().split(',').length === 2 * presses);
    log.info('module ' + m.heard());
  };
  let presses = 0;
  await setHandlers(id, {onPress: async (e) => {
    log.info(['script', e.phase, e.targetId].join(' '));
    if (e.phase !== 'end') return;
    await heardTwice(++presses);
    if (presses === 2) return quit();
    log.info('from thread ' + m.listenFromThread(id));
    await until(() => m.sets() === 2);
    log.info('again ' + m.releases());
  }});
  log.info('listen ' + m.listen(id));
  await until(() => m.sets() === 1);
  log.info('ready ' + m.releases());
}
)",
                            {}, {}, TESK_TEST_PLUGIN_DIR);
    ASSERT_TRUE(run.waitForRow("ready 0")) << run.finish().output;
    ASSERT_TRUE(run.control().waitFor("mapped title=Owners"));
    run.control().run("window title=Owners move 100 100");
    run.control().run("pointer move 150 150");
    run.control().run("pointer click left");
    ASSERT_TRUE(run.waitForRow("again 1")) << run.finish().output;
    run.control().run("pointer click left");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(infoRowsOf(outcome.output),
              (Lines{"[ info ] listen true", "[ info ] ready 0", "[ info ] script start 0",
                     "[ info ] script end 0", "[ info ] module start:0,end:0",
                     "[ info ] from thread true", "[ info ] again 1", "[ info ] script start 0",
                     "[ info ] script end 0", "[ info ] module start:0,end:0,start:0,end:0"}))
        << outcome.output << outcome.errors;
}

// A hook that throws on the main thread ends the process with exit code 1
// and a row that names the module and its hook.
TEST(NativeModuleProcess, AThrowingHookIsReportedWithItsModule) {
    const AssetDirectory assets(AssetDirectory::Files{
        {"index.js",
         "export default async function () { await import('Module/throwinghooks'); }"}});
    TeskProcess process(TESK_EXECUTABLE, {"-n", TESK_TEST_PLUGIN_DIR, "-m", assets.path().string()},
                        "");
    const auto outcome = process.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 1) << outcome.output << outcome.errors;
    const std::string row = "Native module " + Vorel::Testing::pluginPath("throwinghooks") +
                            " engineSolve hook failed: engineSolve of throwinghooks broke\n";
    EXPECT_NE(outcome.errors.find(row), std::string::npos) << outcome.output << outcome.errors;
}

} // namespace
