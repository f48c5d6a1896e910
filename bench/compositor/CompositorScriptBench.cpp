// "Tesk/Compositor" costs against the window C functions beneath it, on a
// private headless compositor drawn by lavapipe through the test-platform
// layer, with the script runtime's queues run on the window loop's thread
// (the hops between the executable's threads are tesk_process_bench's):
// - a top bar from createWindow to its first presented frame, beside the
//   same bar (the record its options give) from tesk_create_window, in turns;
// - a key tapped on the compositor to the script's "keyDown" listener (the
//   window loop spins meanwhile, so the figure holds no wait of its own);
// - create/show/destroy cycles of a bar (default 1,000) through
//   tesk_create_window and then through createWindow and destroyWindow:
//   resident memory, heap in use and open descriptors along the way, and
//   what each kind of cycle left behind.
//
//   compositor_script_bench [runs] [taps] [cycles]

#include "bench/compositor/BenchHarness.h"
#include "bench/compositor/CycleReport.h"
#include "bench/compositor/ScriptRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using TeskBench::BenchHarness;
using TeskBench::Clock;
using TeskBench::median;
using TeskBench::msSince;
using TeskBench::ScriptRig;

// A top bar as a script asks for it, and the record its options give.
constexpr const char* scriptBar =
    "C.createWindow({role: 'bar', edge: 'top', thickness: 32, namespace: 'bench-bar', "
    "acceptPointerEvents: true, transparent: false})";

TeskWindowCreateOptions scriptBarRecord() {
    TeskWindowCreateOptions options{};
    options.title = "Tesk Window";
    options.msaaSamples = 1;
    options.acceptPointerEvents = true;
    options.hasAcceptPointerEvents = true;
    options.role = TESK_WINDOW_ROLE_BAR;
    options.roleOptions.bar.thickness = 32;
    options.roleOptions.bar.reserveEnabled = true;
    options.roleOptions.bar.reservedSize = 32;
    options.layerNamespace = "bench-bar";
    return options;
}

uint32_t openCBar(BenchHarness& harness) {
    return harness.openWithBox(scriptBarRecord());
}

// A bar through the script, with openBar's box; 0 on failure.
uint32_t openScriptBar(BenchHarness& harness, ScriptRig& rig) {
    const std::string outcome = rig.settle(scriptBar);
    const uint32_t id = static_cast<uint32_t>(std::strtoul(outcome.c_str(), nullptr, 10));
    if (id == 0) {
        std::fprintf(stderr, "createWindow: %s\n", outcome.c_str());
        return 0;
    }
    harness.addBox(id);
    return id;
}

bool destroyScriptWindow(ScriptRig& rig, uint32_t id) {
    const std::string outcome = rig.settle("C.destroyWindow(" + std::to_string(id) + ")");
    if (outcome != "true") {
        std::fprintf(stderr, "destroyWindow: %s\n", outcome.c_str());
    }
    return outcome == "true";
}

// Milliseconds from the opening to the first presented frame, the window
// then destroyed; negative on failure.
double timeFirstFrame(BenchHarness& harness, const std::function<uint32_t()>& open) {
    const auto begin = Clock::now();
    const uint32_t id = open();
    const bool shown = id != 0 && harness.showFirstFrame(id);
    const double ms = msSince(begin);
    tesk_destroy_window(id);
    harness.pass(0.0);
    return shown ? ms : -1.0;
}

bool timeFirstFrames(BenchHarness& harness, ScriptRig& rig, int runs) {
    const std::function<uint32_t()> openC = [&] { return openCBar(harness); };
    const std::function<uint32_t()> openScript = [&] { return openScriptBar(harness, rig); };
    std::vector<double> cLevel;
    std::vector<double> script;
    // One bar at a time, and each kind first every other run.
    for (int run = 0; run < runs; ++run) {
        const bool cFirst = run % 2 == 0;
        const double first = timeFirstFrame(harness, cFirst ? openC : openScript);
        const double second = timeFirstFrame(harness, cFirst ? openScript : openC);
        if (first < 0 || second < 0) {
            std::fprintf(stderr, "run %d: a bar showed no frame\n", run);
            return false;
        }
        cLevel.push_back(cFirst ? first : second);
        script.push_back(cFirst ? second : first);
    }
    // A run's two bars meet the same load: their difference is steadier
    // than the difference of the medians on a busy machine.
    std::vector<double> differences;
    for (std::size_t run = 0; run < script.size(); ++run) {
        differences.push_back(script[run] - cLevel[run]);
    }
    std::printf("a bar to its first presented frame, median of %d runs:\n", runs);
    std::printf("  tesk_create_window %8.2f ms\n  createWindow       %8.2f ms\n", median(cLevel),
                median(script));
    std::printf("  createWindow beyond tesk_create_window in the same run: median %+.2f ms\n",
                median(differences));
    return true;
}

bool timeKeys(BenchHarness& harness, ScriptRig& rig, int taps) {
    const uint32_t id = harness.openToplevel("bench-keys", 320, 240, 0x336699);
    if (id == 0 || !harness.showFirstFrame(id) ||
        !harness.headless.control().waitFor("mapped app_id=bench-keys")) {
        std::fprintf(stderr, "keys: the window showed no frame\n");
        return false;
    }
    harness.headless.control().run("window app_id=bench-keys focus");
    rig.eval("globalThis.heard = 0; on('keyDown', (e) => { if (e.key === 30) heard++; });");
    std::vector<double> micros;
    for (int tap = 1; tap <= taps; ++tap) {
        const std::string heard = std::to_string(tap);
        const auto begin = Clock::now();
        harness.headless.control().run("key tap a");
        if (!rig.runUntil([&] { return rig.eval("heard") == heard; })) {
            std::fprintf(stderr, "keys: tap %d was not heard\n", tap);
            return false;
        }
        micros.push_back(msSince(begin) * 1000.0);
    }
    std::sort(micros.begin(), micros.end());
    std::printf("a key tapped on the compositor to the keyDown listener, %d taps:\n", taps);
    std::printf("  p50 %8.1f us\n  p90 %8.1f us\n  max %8.1f us\n", median(micros),
                micros[micros.size() * 9 / 10], micros.back());
    tesk_destroy_window(id);
    harness.pass(0.0);
    return true;
}

bool cycleWindows(BenchHarness& harness, ScriptRig& rig, int cycles) {
    TeskBench::CycleGrowth cGrowth;
    TeskBench::CycleGrowth scriptGrowth;
    const bool cycled = TeskBench::runCycles(
                            "tesk_create_window, first frame, tesk_destroy_window", cycles,
                            [&] {
                                const uint32_t id = openCBar(harness);
                                const bool shown = id != 0 && harness.showFirstFrame(id);
                                tesk_destroy_window(id);
                                harness.pass(0.0);
                                return shown;
                            },
                            cGrowth) &&
                        TeskBench::runCycles(
                            "createWindow, first frame, destroyWindow", cycles,
                            [&] {
                                const uint32_t id = openScriptBar(harness, rig);
                                const bool shown = id != 0 && harness.showFirstFrame(id);
                                return destroyScriptWindow(rig, id) && shown;
                            },
                            scriptGrowth);
    if (cycled) {
        std::printf("left behind by %d cycles:\n", cycles);
        std::printf("  tesk_create_window heap %+6ld KiB, descriptors %+ld\n", cGrowth.heapKiB,
                    cGrowth.descriptors);
        std::printf("  createWindow       heap %+6ld KiB, descriptors %+ld\n", scriptGrowth.heapKiB,
                    scriptGrowth.descriptors);
    }
    return cycled;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const int taps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    const int cycles = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1000;
    BenchHarness harness;
    ScriptRig rig(harness);
    const bool measured = timeFirstFrames(harness, rig, runs) && timeKeys(harness, rig, taps) &&
                          cycleWindows(harness, rig, cycles);
    return measured ? 0 : 1;
}
