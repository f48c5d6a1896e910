// A still window with post-processing in the real executable, on a private
// test compositor drawn by lavapipe through the test-platform layer: a
// background of 200 boxes and text through three passes. Once its first
// frames are out, the script counts the frames the window draws over an
// idle span in which nothing asks for one (goal: none), then changes a
// box's colour and waits for the frame that shows it, which proves that
// the count sees frames. The pixels are checked to show the passes at work.
//
//   postfx_idle_bench [idle seconds]

#include "bench/effects/EffectsBenchFigures.h"
#include "bench/process/BenchProcess.h"
#include "tests/process/AssetDirectory.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace std::chrono_literals;

constexpr const char* idleScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import * as Profiler from 'Vorel/Profiler';
import { quit } from 'Vorel/Engine';

const settleMs = 1000;
const pass = (id, uiMode) =>
  ({id, vert: '/rom/fullscreen.vert.spv', frag: '/rom/invert.frag.spv', uiMode});
const at = (x, y, w, h) => ({aabb: {min: {x, y}, max: {x: x + w, y: y + h}}, width: w, height: h});
const box = (i) => ({id: 'box' + i, item: at((i % 40) * 48, Math.floor(i / 40) * 40, 40, 20),
  renderable: {type: 'box', aabb: {min: {x: 0, y: 0}, max: {x: 40, y: 20}}, colour: '#ff8000'}});
const text = {item: at(20, 300, 1200, 200), renderable: {type: 'text', size: 28,
  font: 'DejaVu Sans', colour: '#ffffff', layoutMode: 'wrap', aabb: {min: {x: 0, y: 0}, max: {x: 1200, y: 200}},
  string: 'Post-processing runs over every pixel of the window, whatever it holds: ' +
          'boxes, text, images. This paragraph wraps over several lines of glyphs.'}};
const framesDrawn = () => {
  const counter = Profiler.snapshot().counters.find((c) => c.thread === 'tesk:main' && c.name === 'uiDraw');
  return counter ? counter.calls : 0;
};
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export default function (args) { measure(Number(args[0])).catch((e) => log.error('bench failed: ' + e)); }

async function measure(idleMs) {
  Profiler.setEnabled(true);
  const id = await C.createWindow({role: 'background'});
  await C.setClearColour(id, 0, 0, 1, 1);
  await C.setPostFx(id, {enabled: true,
    passes: [pass('first', 'scene_only'), pass('second', 'ui'), pass('third', 'scene_only')]});
  const root = await UI.createElement(id,
    {item: at(0, 0, 1920, 1080), child: [...Array.from({length: 200}, (_, i) => box(i)), text]});
  await UI.attachRoot(id, root);
  while (framesDrawn() === 0) await pause(5);
  await pause(settleMs);
  const before = framesDrawn();
  await pause(idleMs);
  const idle = framesDrawn() - before;
  const box0 = await UI.getElementById(id, 'box0');
  // Read first: the frame may be drawn before the call's promise settles.
  const changed = framesDrawn();
  await UI.setBoxColour(id, box0, '#00ff00');
  while (framesDrawn() === changed) await pause(5);
  log.info(`bench idle frames=${idle} over ${idleMs} ms, after ${before} first frames; ` +
           `a change drew ${framesDrawn() - changed}`);
  quit();
}
)";

// The blue clear colour inverted three times, where no box or text lies.
constexpr int backgroundX = 1800;
constexpr int backgroundY = 1000;
constexpr std::uint32_t invertedBlue = 0xffff00;

bool passesShown(TeskTest::CompositorControl& control) {
    const auto until = EffectsBench::Clock::now() + 60s;
    while (control.pixel(backgroundX, backgroundY) != invertedBlue) {
        if (EffectsBench::Clock::now() > until)
            return false;
    }
    return true;
}

std::string shader(const char* name) {
    return AssetDirectory::fileText(std::string(TESK_EFFECT_SHADER_DIR) + "/" + name);
}

} // namespace

int main(int argc, char** argv) {
    const double idleSeconds = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 5.0;
    std::printf("load average: %s\n", EffectsBench::loadAverage().c_str());
    TeskTest::HeadlessCompositor compositor({.width = 1920, .height = 1080});
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    const AssetDirectory assets({{"index.js", idleScript},
                                 {"fullscreen.vert.spv", shader("fullscreen.vert.spv")},
                                 {"invert.frag.spv", shader("invert.frag.spv")}});
    const auto idleMs = static_cast<long>(idleSeconds * 1000.0);
    BenchProcess tesk(TESK_EXECUTABLE, {std::to_string(idleMs), "-m", assets.path().string()});
    if (!passesShown(compositor.control())) {
        std::fprintf(stderr, "postfx_idle_bench: the window never showed its passes (%06x)\n",
                     compositor.control().pixel(backgroundX, backgroundY));
        return 1;
    }
    const auto row = tesk.waitForLine("bench idle", std::chrono::milliseconds(idleMs) + 60s);
    if (!row) {
        std::fprintf(stderr, "postfx_idle_bench: the script gave no figures\n");
        return 1;
    }
    std::printf("%s\n", row->c_str());
    return 0;
}
