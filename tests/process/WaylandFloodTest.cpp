// The executable's connection to the test compositor under floods both
// ways and over output hot-plug: input far faster than the main thread
// takes it while a script builds a large tree, bursts of configures while
// the compositor reads nothing, and outputs plugged in and out by the
// hundred. The connection stays, nothing that must arrive is lost, and the
// compositor holds no more of the client's objects than it did.
#include "CompositorScriptRun.h"
#include "EnvironmentOverride.h"
#include "LogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// The sanitizers keep freed memory aside (256 MiB by default) before
// reusing it: for the process's resident memory to say what it holds, the
// executable runs with almost none kept aside.
std::string withSmallQuarantine() {
    const char* given = std::getenv("ASAN_OPTIONS");
    return std::string(given ? given : "") + ":quarantine_size_mb=1";
}

// The scripts that quit at a click on their window: the process must end
// by itself, with 0.
TeskProcess::Outcome quitWithClick(CompositorScriptRun& run, int x, int y) {
    run.control().run("pointer move " + std::to_string(x) + " " + std::to_string(y));
    run.control().run("pointer click left");
    TeskProcess::Outcome outcome = run.finish();
    EXPECT_FALSE(outcome.killed) << outcome.errors;
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    return outcome;
}

// Every script here starts its work from its default export rather than
// awaiting it there: a loaded machine may make windows slower than a
// start-up is given.
const std::string floodScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import * as UI from 'Vorel/UserInterface';
import { setHandlers } from 'Vorel/Input';
const tree = () => {
  const child = [];
  for (let i = 0; i < 2000; ++i) {
    const x = (i % 50) * 8, y = Math.floor(i / 50) * 7;
    child.push({item: {aabb: {min: {x, y}, max: {x: x + 6, y: y + 5}}},
                renderable: {type: 'box', aabb: {min: {x: 0, y: 0}, max: {x: 6, y: 5}},
                             colour: '#2080c0'}});
  }
  return {child};
};
const flooded = 200;
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Flood', size: {x: 400, y: 300}});
  let phases = '';
  let hover = null;
  let building = null;
  await setHandlers(id, {
    // The first motion of the flood starts the build, so the two overlap.
    onHover: (e) => {
      if (e.position.y < flooded) hover = e.position;
      building = building || UI.createElement(id, tree()).then(() => log.info('built'));
    },
    // A press below the flood's box asks for the summary.
    onPress: async (e) => {
      if (e.position.y < flooded) {
        phases += e.phase === 'start' ? 's' : e.phase === 'end' ? 'e' : '';
      } else if (e.phase === 'start') {
        await building;
        const pairs = phases.replaceAll('se', '');
        log.info('presses ' + phases.length / 2 + ' unpaired ' + pairs.length);
        log.info('hover ' + hover.x + ' ' + hover.y);
        quit();
      }
    },
  });
  log.info('ready');
}
)";

class PointerFlood {
public:
    explicit PointerFlood(TeskTest::CompositorControl& control) : control_(control) {}

    // 20 kHz for 5 s over the window's upper part, a press or a release
    // every 500 motions; the compositor's account of it.
    TeskTest::CompositorAnswer run() {
        EXPECT_TRUE(control_.run("pointer flood 20000 5000 110 110 300 150 press 500").ok());
        EXPECT_TRUE(control_.waitFor("flood-done", 120000));
        return control_.run("pointer flooded");
    }

private:
    TeskTest::CompositorControl& control_;
};

// 20 kHz motion for 5 s with presses and releases, while the script makes
// 2,000 elements: the process keeps its connection (it would end with 1),
// every press and release comes in order, and the last hover is where the
// flood ended. What waits undispatched is bounded and given back: a second
// flood leaves resident memory within 32 MiB of where the first left it.
TEST(WaylandFlood, PointerMotionAt20kHzWhileATreeIsBuiltLosesNothing) {
    const EnvironmentOverride quarantine("ASAN_OPTIONS", withSmallQuarantine());
    CompositorScriptRun run(floodScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    auto& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped title=Flood"));
    control.run("window title=Flood move 100 100");
    PointerFlood flood(control);
    const auto first = flood.run();
    EXPECT_EQ(first.integer("motions"), 100000);
    if (!run.waitForRow("built")) {
        const TeskProcess::Outcome outcome = run.finish();
        FAIL() << outcome.output << outcome.errors;
    }
    const long afterFirst = residentKiB(run.processId());
    const auto second = flood.run();
    const long afterSecond = residentKiB(run.processId());
    const TeskProcess::Outcome outcome = quitWithClick(run, 300, 350);
    ASSERT_EQ(outcome.exitCode, 0);
    const long presses = first.integer("presses") + second.integer("presses");
    EXPECT_EQ(presses, 200);
    EXPECT_EQ(first.integer("releases") + second.integer("releases"), presses);
    const auto rows = logRowsAboveDebug(outcome.output);
    const std::string expectedHover = "[ info ] hover " +
                                      std::to_string(second.integer("x") - 100) + " " +
                                      std::to_string(second.integer("y") - 100);
    EXPECT_NE(std::find(rows.begin(), rows.end(),
                        "[ info ] presses " + std::to_string(presses) + " unpaired 0"),
              rows.end())
        << outcome.output;
    EXPECT_NE(std::find(rows.begin(), rows.end(), expectedHover), rows.end()) << outcome.output;
    EXPECT_LT(afterSecond - afterFirst, 32 * 1024)
        << afterFirst << " KiB after the first flood, " << afterSecond << " KiB after the second";
}

const std::string resizedScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import { setHandlers } from 'Vorel/Input';
export default function () { start(); }
async function start() {
  const id = await C.createWindow({role: 'window', title: 'Resized', appId: 'tesk-resized',
                                   size: {x: 320, y: 240}});
  await setHandlers(id, {onPress: (e) => { if (e.phase === 'start') quit(); }});
  log.info('ready');
}
)";

// An interactive resize sent as 100 bursts of 100 configures, the
// compositor reading nothing between two bursts: the answers wait for the
// socket instead of failing the connection, and the window ends at the
// last size.
TEST(WaylandFlood, ConfigureBurstsWhileTheCompositorReadsNothingEndAtTheLastSize) {
    CompositorScriptRun run(resizedScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    auto& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped app_id=tesk-resized"));
    const auto bursts = control.run("configure app_id=tesk-resized 400 300 count 100 bursts 100");
    EXPECT_TRUE(bursts.ok()) << bursts.error();
    EXPECT_TRUE(control.waitFor("size app_id=tesk-resized 400 300"));
    control.run("window app_id=tesk-resized move 0 0");
    quitWithClick(run, 50, 50);
}

const std::string pluggedScript = R"(
import * as log from 'Vorel/Log';
import { quit } from 'Vorel/Engine';
import * as C from 'Tesk/Compositor';
import { setHandlers } from 'Vorel/Input';
export default function () { start(); }
async function start() {
  await C.createWindow({role: 'bar', edge: 'top', namespace: 'tesk-plugged-bar'});
  const id = await C.createWindow({role: 'window', title: 'Plugged', appId: 'tesk-plugged',
                                   size: {x: 320, y: 240}});
  await setHandlers(id, {onPress: (e) => { if (e.phase === 'start') quit(); }});
  log.info('ready');
}
)";

class OutputHotplug {
public:
    explicit OutputHotplug(TeskTest::CompositorControl& control) : control_(control) {}

    void cycle() {
        const std::string name = control_.run("output add 64x48").text("name");
        control_.run("output remove " + name);
    }
    // The client's objects once it has seen every cycle so far: a
    // configure is answered only after everything sent before it.
    TeskTest::CompositorAnswer objects() {
        control_.run("configure app_id=tesk-plugged " + std::to_string(++width_) + " 240");
        EXPECT_TRUE(control_.waitFor("size app_id=tesk-plugged " + std::to_string(width_) + " 240"));
        return control_.run("client app_id=tesk-plugged");
    }

private:
    TeskTest::CompositorControl& control_;
    int width_ = 320;
};

// 1,000 outputs plugged in and out under a bar and a toplevel: after the
// first cycles (which fill what stays for the process) the compositor holds
// as many of the client's objects and registries as before.
TEST(WaylandFlood, OutputHotplugLeavesTheClientsObjectsFlat) {
    CompositorScriptRun run(pluggedScript);
    ASSERT_TRUE(run.waitForRow("ready")) << run.finish().errors;
    auto& control = run.control();
    ASSERT_TRUE(control.waitFor("mapped app_id=tesk-plugged"));
    ASSERT_TRUE(control.waitFor("mapped namespace=tesk-plugged-bar"));
    OutputHotplug hotplug(control);
    for (int warm = 0; warm < 10; ++warm) {
        hotplug.cycle();
    }
    const auto before = hotplug.objects();
    for (int cycle = 0; cycle < 990; ++cycle) {
        hotplug.cycle();
    }
    const auto after = hotplug.objects();
    // A frame callback or a buffer may be in flight at either reading.
    EXPECT_LE(after.integer("objects"), before.integer("objects") + 2);
    EXPECT_EQ(after.integer("registries"), before.integer("registries"));
    control.run("window app_id=tesk-plugged move 0 100");
    quitWithClick(run, 50, 150);
}

const std::string swayPluggedScript = R"(
import * as log from 'Vorel/Log';
import * as C from 'Tesk/Compositor';
// Wayland has no hot-plug event for scripts: the display list is polled,
// and each change is numbered, so that the test can wait for the one it made.
const watchDisplays = async () => {
  let shown = '';
  for (let changes = 0; ;) {
    const names = (await C.listDisplays(null)).map((d) => d.display).join(',');
    if (names !== shown) log.info('change ' + ++changes + ': ' + names + '.');
    shown = names;
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
};
export default function () { start(); }
async function start() {
  await C.createWindow({role: 'bar', edge: 'top', namespace: 'tesk-plugged-bar'});
  await C.createWindow({role: 'window', title: 'Plugged', size: {x: 320, y: 240}});
  log.info('ready');
  watchDisplays();
}
)";

// How many requests of the process's protocol trace (WAYLAND_DEBUG) hold
// both texts on their line.
long requestsNaming(const std::string& trace, const std::string& first, const std::string& second) {
    long found = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" -> ") != std::string::npos && line.find(first) != std::string::npos &&
            line.find(second) != std::string::npos) {
            ++found;
        }
    }
    return found;
}

// The hot-plug case on a real desktop compositor, under a bar and a
// toplevel. Headless sway 1.7 cannot remove an output, so sway runs on the
// test compositor instead, its outputs windows there: each cycle adds one
// and closes its window. An output dropped without its release stays on
// sway for good, one per cycle: every output the process bound must be
// released, as its protocol trace tells.
TEST(WaylandFlood, OutputHotplugOnSwayReleasesEveryOutput) {
    constexpr int cycles = 30;
    TeskTest::HeadlessCompositor host;
    TeskTest::CompositorOptions sway;
    sway.kind = TeskTest::CompositorKind::Sway;
    sway.hostDisplay = host.displayPath();
    const EnvironmentOverride trace("WAYLAND_DEBUG", "client");
    CompositorScriptRun run(swayPluggedScript, sway);
    int changes = 0;
    const auto seen = [&](const std::string& names) {
        return run.waitForRow("change " + std::to_string(++changes) + ": " + names + ".");
    };
    ASSERT_TRUE(seen("WL-1")) << run.finish().errors;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const std::string added = "WL-" + std::to_string(cycle + 2);
        run.swaymsg("create_output");
        ASSERT_TRUE(seen("WL-1," + added)) << run.outputSoFar();
        host.control().run("window " + host.control().quote("title=wlroots - " + added) +
                           " close");
        ASSERT_TRUE(seen("WL-1")) << run.outputSoFar();
    }
    run.interrupt();
    const TeskProcess::Outcome outcome = run.finish();
    const long bound = requestsNaming(outcome.errors, "wl_registry@", "\"wl_output\"");
    EXPECT_EQ(bound, cycles + 1);
    EXPECT_EQ(requestsNaming(outcome.errors, "wl_output@", ".release()"), bound);
}
} // namespace
