// Measures "Vorel/UserInterface" in the real executable on a test compositor
// of its own, with elements made through the C functions:
//
//   colour   a click makes the script switch a box's colour with
//            setBoxColour right after logging a row; from that row to the
//            first presented frame showing the colour (goal: one refresh
//            interval, 16.7 ms at 60 Hz, at p99);
//   hittest  hitTestText round trips on a wrapped 10,000-character
//            paragraph, less the clock's own round trip (goal: 1 ms);
//   animate  CPU per frame while 1,000 boxes fade, animated through the
//            module and through the C functions (goal: no more through
//            the module), in alternating runs;
//   ends     10,000 boxes given end callbacks and destroyed: heap and
//            callback contexts (goal: where they started).
//
//   tesk_ui_bench [--switches N] [--rounds N] [colour|hittest|animate|ends]...
//
// The executable draws on lavapipe through the test-platform Vulkan layer;
// the load of the machine is printed first, since other work skews every
// figure.

#include "BenchProcess.h"
#include "CallFigures.h"
#include "UiAnimationFigures.h"
#include "UiBenchRun.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int warmSwitches = 10;
constexpr int pixelReads = 50;
constexpr uint32_t red = 0xff0000;
constexpr uint32_t green = 0x00ff00;
// Inside the window's box, once the window is placed at (100, 100).
constexpr int boxX = 150;
constexpr int boxY = 150;
constexpr auto shownLimit = 5s;

// Milliseconds until the box shows `colour`; nothing when it never does.
std::optional<double> msUntilShown(TeskTest::CompositorControl& control, uint32_t colour,
                                   Clock::time_point from) {
    while (control.pixel(boxX, boxY) != colour) {
        if (Clock::now() - from > shownLimit) {
            return std::nullopt;
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// A read renders the compositor's whole output: what it costs is part of
// every switch's figure.
void printPixelReadCost(TeskTest::CompositorControl& control) {
    std::vector<double> reads;
    for (int index = 0; index < pixelReads; ++index) {
        const auto start = Clock::now();
        control.pixel(boxX, boxY);
        reads.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::printf("colour: one pixel read ms p50 %.2f p99 %.2f (within each figure below)\n",
                percentile(reads, 0.5), percentile(reads, 0.99));
}

bool measureColourSwitches(TeskTest::CompositorControl& control, int switches) {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments("colour"));
    if (!tesk.waitForLine("bench window", benchStartLimit) ||
        !control.waitFor("mapped title=Bench")) {
        std::cerr << "colour: no window\n";
        return false;
    }
    control.run("window title=Bench move 100 100");
    control.run("pointer move 350 250");
    if (!msUntilShown(control, red, Clock::now())) {
        std::cerr << "colour: the box never showed\n";
        return false;
    }
    printPixelReadCost(control);
    std::vector<double> shown;
    for (int index = 0; index < warmSwitches + switches; ++index) {
        control.run("pointer click left");
        const auto row = tesk.waitForLine("bench set", benchRowLimit);
        const auto logged = Clock::now();
        const auto ms =
            row ? msUntilShown(control, row->find("green") != std::string::npos ? green : red,
                               logged)
                : std::nullopt;
        if (!ms) {
            std::cerr << "colour: a switch did not show\n";
            return false;
        }
        if (index >= warmSwitches) {
            shown.push_back(*ms);
        }
    }
    std::printf("colour: %zu switches, row to shown ms p50 %.2f p99 %.2f max %.2f (goal 16.7)\n",
                shown.size(), percentile(shown, 0.5), percentile(shown, 0.99),
                percentile(shown, 1.0));
    return tesk.interruptAndWait() == 0;
}

bool measureHitTests() {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments("hittest"));
    const auto text = benchRow(tesk, "bench text");
    const auto row = text ? benchRow(tesk, "bench hittest-us") : std::nullopt;
    if (!row) {
        return false;
    }
    std::printf("hittest: %s; %s (goal 1000)\n", text->c_str(), row->c_str());
    tesk.interruptAndWait();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int switches = 200;
    int rounds = 3;
    std::vector<std::string> modes;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--switches" && index + 1 < argc) {
            switches = std::stoi(argv[++index]);
        } else if (argument == "--rounds" && index + 1 < argc) {
            rounds = std::stoi(argv[++index]);
        } else {
            modes.push_back(argument);
        }
    }
    return runUiBenchModes(
        modes, {{"colour",
                 [&](TeskTest::CompositorControl& control) {
                     return measureColourSwitches(control, switches);
                 }},
                {"hittest", [](TeskTest::CompositorControl&) { return measureHitTests(); }},
                {"animate",
                 [&](TeskTest::CompositorControl& control) {
                     return measureAnimationCost(control, rounds);
                 }},
                {"ends", [](TeskTest::CompositorControl&) { return measureEndCallbacks(); }}});
}
