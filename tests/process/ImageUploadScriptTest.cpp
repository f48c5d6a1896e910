// A large image made by a script becomes a texture of its window while the
// window goes on drawing: the executable on the test compositor, whose
// clock times the window's frames. Rounds alternate the upload of a
// 4096x4096 image with as many frames of nothing else, so that a busy
// machine's stalls land on both sides alike, and medians over the rounds
// are compared. Frames come during the upload at least at half their rate
// without it (an upload held in one piece stopped them for seconds). The
// longest gaps are printed, not bounded: one stall is left, the driver
// allocating the texture's memory at once (89 MB), and on a loaded machine
// it varies too much for a bound that would still be a test.
#include "CompositorScriptRun.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The source is made before the rounds (its upload also has the driver
// compile its blit program, once per process). Each key press copies it
// under the same key, which uploads it: the first copy gets a sprite, the
// later ones replace a texture that is shown.
const std::string uploadScript = R"(
import * as log from 'Vorel/Log';
import { on } from 'Vorel/Event';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import * as Image from 'Tesk/Image';
const stops = [{at: 0, colour: [1, 0, 0, 1]}, {at: 1, colour: [0, 0, 1, 1]}];
const at = (x, y, w) => ({aabb: {min: {x, y}, max: {x: x + w, y: y + w}}, size: {x: w, y: w}});
const square = (w) => ({min: {x: 0, y: 0}, max: {x: w, y: w}});
async function run() {
  const id = await C.createWindow({role: 'window', title: 'Gaps', size: {x: 1920, y: 1080}});
  const root = await UI.createElement(id, {item: {size: {x: 'auto', y: 'auto'}}, child: [
    {id: 'spinning', item: at(300, 300, 100),
     renderable: {type: 'box', aabb: square(100), colour: '#00ff00'}},
    {id: 'shown', item: at(0, 0, 200),
     renderable: {type: 'sprite', frames: [{size: {x: 200, y: 200}, aabb: square(4096)}]}},
  ]});
  await UI.attachRoot(id, root);
  const spinning = await UI.getElementById(id, 'spinning');
  const turn = await UI.addAnimation(id, spinning,
                                     [{time: 0, rotation: 0}, {time: 1, rotation: 360, looping: true}]);
  await UI.startAnimation(id, spinning, turn);
  const source = await Image.gradient(id, {dst: 'source', type: 'linear', width: 4096,
                                           height: 4096, stops});
  let rounds = 0;
  on('keyDown', async () => {
    const round = ++rounds;
    const key = await Image.crop(id, {src: source, dst: 'upload', width: 4096, height: 4096});
    if (round === 1)
      await UI.setTexture(id, await UI.getElementById(id, 'shown'), key);
    log.info('uploaded ' + round + ' ' + key);
  });
  log.info('ready');
}
export default function () { run(); }
)";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A span of the window's frames as the compositor saw it.
struct FrameSpan {
    double meanGap;
    double longestGap;
    long long frames;
};

FrameSpan endSpan(CompositorScriptRun& run) {
    const TeskTest::CompositorAnswer span = run.control().run("window title=Gaps frames");
    const long long frames = span.integer("count");
    return {span.number("span_ms") / static_cast<double>(std::max(frames, 1LL)),
            span.number("longest_ms"), frames};
}

TEST(ImageUploadScriptTest, A1080pWindowKeepsDrawingWhileA4096SquareImageIsUploaded) {
    CompositorScriptRun run(uploadScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    run.control().run("window title=Gaps focus");
    constexpr int rounds = 3;
    std::vector<double> rates;
    std::string figures;
    for (int round = 1; round <= rounds; ++round) {
        endSpan(run);
        run.control().run("key tap u");
        ASSERT_TRUE(run.waitForRow("uploaded " + std::to_string(round) + " /ram/upload"))
            << run.finish().errors;
        const FrameSpan busy = endSpan(run);
        const long long frames = std::max(busy.frames, 30LL);
        ASSERT_TRUE(run.control().waitFor("frames title=Gaps " + std::to_string(frames)));
        const FrameSpan idle = endSpan(run);
        rates.push_back(busy.meanGap / idle.meanGap);
        figures += " " + std::to_string(busy.meanGap) + "/" + std::to_string(idle.meanGap) +
                   " (longest " + std::to_string(busy.longestGap) + "/" +
                   std::to_string(idle.longestGap) + ")";
        if (round == 1) {
            // The gradient runs from red at the top left to blue at the bottom right.
            EXPECT_TRUE(run.waitForPixel(8, 8, 0xff0000, 40));
            EXPECT_TRUE(run.waitForPixel(192, 192, 0x0000ff, 40));
        }
    }
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    EXPECT_FALSE(outcome.killed);
    EXPECT_TRUE(troubleRows(logRowsOf(outcome.output)).empty()) << outcome.output;
    EXPECT_LT(median(rates), 2.0) << "mean gaps in ms, with the upload/without it:" << figures;
    std::printf("mean gaps in ms, with the upload/without it:%s\n", figures.c_str());
}

} // namespace
