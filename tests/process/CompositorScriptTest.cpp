// Scripts using "Tesk/Compositor" through the executable on the test
// compositor: windows of each role described by the module and drawn, and
// keys of the focused window heard as events.
#include "CompositorScriptRun.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string windowsScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
export default async function () {
  const ids = [
    await C.createWindow({role: 'background'}),
    await C.createWindow({role: 'bar', edge: 'top', thickness: 30}),
    await C.createWindow({role: 'overlay', anchor: 'bottom-right', size: {x: 200, y: 100}}),
    await C.createWindow({role: 'window', title: 'Typing', size: {x: 300, y: 200}}),
  ];
  for (const id of ids) {
    const info = await C.getWindowInfo(id);
    log.info(['info', info.role, info.edge || '-', info.anchor || '-', info.width > 0].join(' '));
  }
  const listed = await C.listWindows();
  log.info('listed ' + listed.length + ' ' + ids.every((id) => listed.includes(id)));
  await C.setClearColour(ids[0], 1, 0, 0, 1);
  on('keyDown', (e) => log.info('keyDown ' + e.key + ' ' + (e.id === ids[3])));
  on('textInput', (e) => {
    log.info('textInput ' + e.text);
    quit();
  });
  log.info('ready');
}
)";

TEST(CompositorScriptTest, WindowsOfEveryRoleAreDescribedDrawnAndHeard) {
    CompositorScriptRun run(windowsScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    // The background fills the output where nothing covers it.
    EXPECT_TRUE(run.waitForPixel(10, 360, 0xff0000));
    ASSERT_TRUE(run.control().waitFor("mapped title=Typing"));
    run.control().run("window title=Typing focus");
    run.control().run("key tap a");
    const TeskProcess::Outcome outcome = run.finish();
    ASSERT_FALSE(outcome.killed) << outcome.output << outcome.errors;
    EXPECT_EQ(logRowsOf(outcome.output),
              (std::vector<std::string>{
                  "[ info ] info background background - true", "[ info ] info bar top - true",
                  "[ info ] info overlay - bottom-right true",
                  "[ info ] info window xdg-window - true", "[ info ] listed 4 true",
                  "[ info ] ready", "[ info ] keyDown 30 true", "[ info ] textInput a"}))
        << outcome.output << outcome.errors;
}

} // namespace
