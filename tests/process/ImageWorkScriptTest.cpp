// Long image work in the executable on the test compositor: the bounds that
// answer at once (passes and radii beyond what changes a blur, images that
// could not be uploaded), and a blur that runs on while the window answers a
// configure, the script's log rows appear and Ctrl-C ends the process.
#include "CompositorScriptRun.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string busyScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
import * as Image from 'Tesk/Image';
const row = (name, value) => log.info(name + ' ' + value);
const stops = [{at: 0, colour: [1, 0, 0, 1]}, {at: 1, colour: [0, 0, 1, 1]}];
async function run() {
  const id = await C.createWindow({role: 'window', title: 'Busy', size: {x: 300, y: 200}});
  const ramp = await Image.gradient(id, {type: 'linear', width: 32, height: 32, stops});
  row('endless passes', await Image.blur(id, {src: ramp, dst: 'endless', radius: 2, passes: 1e9}));
  row('widest radius', await Image.blur(id, {src: ramp, dst: 'widest', radius: 2 ** 31 - 1}));
  row('largest gradient', JSON.stringify(
      await Image.gradient(id, {type: 'linear', width: 16384, height: 16384, stops})));
  row('beyond the device', JSON.stringify(
      await Image.resize(id, {src: ramp, dst: 'beyond', width: 20000, height: 1})));
  const big = await Image.gradient(id, {dst: 'big', type: 'linear', width: 1024, height: 1024,
                                        stops});
  // Hundreds of thousands of passes before nothing changes.
  Image.blur(id, {src: big, dst: 'long', radius: 1, passes: 1e9}).then((key) => row('long', key));
  setTimeout(() => row('meanwhile', 'a timer'), 50);
}
// The work outlasts the bootstrap's time.
export default function () { run(); }
)";

TEST(ImageWorkScriptTest, BoundsAnswerAtOnceAndALongBlurHoldsUpNeitherTheWindowNorCtrlC) {
    CompositorScriptRun run(busyScript);
    if (!run.waitForRow("meanwhile a timer")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    run.control().run("configure title=Busy 400 300");
    EXPECT_TRUE(run.control().waitFor("size title=Busy 400 300"));
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    EXPECT_FALSE(outcome.killed);
    const std::vector<std::string> rows = logRowsOf(outcome.output);
    const std::vector<std::string> expected = {
        "[ info ] endless passes /ram/endless",
        "[ info ] widest radius /ram/widest",
        "[ info ] largest gradient \"\"",
        "[ info ] beyond the device \"\"",
    };
    for (const std::string& row : expected) {
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end())
            << row << "\n"
            << outcome.output << outcome.errors;
    }
    // Each refusal says why, once; the long blur never answered.
    const std::vector<std::string> trouble = troubleRows(rows);
    ASSERT_EQ(trouble.size(), 2u) << outcome.output;
    EXPECT_TRUE(trouble[0].starts_with("[ warn ] Texture size 16384x16384 needs ")) << trouble[0];
    EXPECT_EQ(trouble[1], "[ warn ] Texture size 20000x1 exceeds the device limit of 16384 pixels "
                          "per side");
    EXPECT_EQ(outcome.output.find("long /ram/long"), std::string::npos);
}

} // namespace
