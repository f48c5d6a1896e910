// Measures the real executable's UI functions and input path on a test
// compositor of its own, with an element made through the C functions:
//
//   ui-calls  setPosition calls awaited together (rate) and one at a time
//             (round trip), to the same position and to one that changes
//             (which draws a frame per call), with the CPU per call of each
//             thread;
//   press     a button press made on the compositor to the window-level
//             handler's call: until the window read it, and until the row the
//             handler logs reached this driver (an upper bound of the call);
//   hover     pointer motion at 1 kHz to a window-level hover handler: the
//             longest the script thread's queue grew, and CPU per event.
//
//   tesk_input_bench [--seconds N] [--presses N] [ui-calls|press|hover]...
//
// The executable draws on lavapipe through the test-platform Vulkan layer.
// Run it pinned (taskset -c 0,1 ...) to see two cores; the load of the
// machine is printed first, since other work skews every figure.

#include "BenchProcess.h"
#include "CallFigures.h"
#include "ThreadActivity.h"
#include "UiBenchRun.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The window is moved here; the point is inside it and beside its element.
constexpr const char* placeWindow = "window title=Bench move 100 100";
constexpr const char* besideElement = "pointer move 300 250";
constexpr int warmPresses = 20;
// Threads using less CPU than this (1 ms/s) are counted but not listed.
constexpr double quietThreadNsPerSecond = 1e6;

struct Settings {
    std::chrono::seconds hoverTime = 10s;
    int presses = 500;
};

double steadyMs() {
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// Starts the mode and waits until its window is mapped, placed and under
// the pointer; false when it did not come.
bool startWindow(BenchProcess& tesk, TeskTest::CompositorControl& control, const char* mode) {
    if (!tesk.waitForLine("bench window", benchStartLimit) ||
        !control.waitFor("mapped title=Bench")) {
        std::cerr << mode << ": no window\n";
        return false;
    }
    control.run(placeWindow);
    control.run(besideElement);
    return true;
}

bool measureUiCalls() {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments("ui-calls"));
    if (!printCallFigures(tesk, "bench window")) {
        return false;
    }
    for (const char* trip : {"bench call-trip-us same", "bench call-trip-us moving"}) {
        const auto row = benchRow(tesk, trip);
        if (!row) {
            return false;
        }
        std::cout << "calls: setPosition " << *row << '\n';
    }
    return tesk.interruptAndWait() == 0;
}

// The read time the press row carries (steady clock, ms).
double readTime(const std::string& row) {
    const size_t at = row.find("read-ms=");
    return at == std::string::npos ? 0.0 : std::stod(row.substr(at + 8));
}

bool measurePresses(TeskTest::CompositorControl& control, const Settings& settings) {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments("press"));
    if (!startWindow(tesk, control, "press")) {
        return false;
    }
    std::vector<double> toRead;
    std::vector<double> toRow;
    for (int press = 0; press < warmPresses + settings.presses; ++press) {
        const double pressed = steadyMs();
        control.run("pointer button left press");
        const auto row = tesk.waitForLine("bench start", benchRowLimit);
        const double heard = steadyMs();
        control.run("pointer button left release");
        if (!row || !tesk.waitForLine("bench end", benchRowLimit)) {
            std::cerr << "press: the handler was not called\n";
            return false;
        }
        if (press >= warmPresses) {
            toRead.push_back((readTime(*row) - pressed) * 1e3);
            toRow.push_back((heard - pressed) * 1e3);
        }
    }
    std::printf("press: %zu presses, to the window's read us p50 %.1f p99 %.1f;"
                " to the handler's row us p50 %.1f p99 %.1f\n",
                toRow.size(), percentile(toRead, 0.5), percentile(toRead, 0.99),
                percentile(toRow, 0.5), percentile(toRow, 0.99));
    return tesk.interruptAndWait() == 0;
}

// Moves the pointer to and fro along a row beside the element, once every
// millisecond, for the given time; returns the moves made.
long moveAtOneKilohertz(TeskTest::CompositorControl& control, std::chrono::seconds time) {
    const auto start = Clock::now();
    auto next = start;
    long moves = 0;
    while (Clock::now() - start < time) {
        const long step = moves % 400;
        const long x = 150 + (step < 200 ? step : 400 - step);
        control.run("pointer move " + std::to_string(x) + " 250");
        ++moves;
        next += 1ms;
        std::this_thread::sleep_until(next);
    }
    return moves;
}

long hoverCalls(const std::string& row) {
    const size_t at = row.find("calls=");
    return at == std::string::npos ? 0 : std::stol(row.substr(at + 6));
}

bool measureHover(TeskTest::CompositorControl& control, const Settings& settings) {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments("hover"));
    if (!startWindow(tesk, control, "hover")) {
        return false;
    }
    const auto before = ThreadActivity::read(tesk.pid());
    const auto start = Clock::now();
    const long moves = moveAtOneKilohertz(control, settings.hoverTime);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = ThreadActivity::read(tesk.pid());
    control.run("pointer click left");
    const auto row = benchRow(tesk, "bench hover");
    if (!row) {
        return false;
    }
    const long calls = hoverCalls(*row);
    std::printf("hover: %ld moves in %.2f s (%.0f/s); %s\n", moves, seconds,
                static_cast<double>(moves) / seconds, row->c_str());
    double totalNs = 0;
    for (const auto& [label, cpuNs] : cpuSpent(tesk.pid(), before, after)) {
        totalNs += cpuNs;
        if (cpuNs / seconds < quietThreadNsPerSecond) {
            continue;
        }
        std::printf("hover: %-12s cpu ms/s %7.2f  us/event %6.2f\n", label.c_str(),
                    cpuNs / 1e6 / seconds,
                    calls > 0 ? cpuNs / 1e3 / static_cast<double>(calls) : 0.0);
    }
    std::printf("hover: %-12s cpu ms/s %7.2f  us/event %6.2f\n", "all threads",
                totalNs / 1e6 / seconds,
                calls > 0 ? totalNs / 1e3 / static_cast<double>(calls) : 0.0);
    return tesk.interruptAndWait() == 0;
}

} // namespace

int main(int argc, char** argv) {
    Settings settings;
    std::vector<std::string> modes;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--seconds" && index + 1 < argc) {
            settings.hoverTime = std::chrono::seconds(std::stoi(argv[++index]));
        } else if (argument == "--presses" && index + 1 < argc) {
            settings.presses = std::stoi(argv[++index]);
        } else {
            modes.push_back(argument);
        }
    }
    return runUiBenchModes(
        modes,
        {{"ui-calls", [](TeskTest::CompositorControl&) { return measureUiCalls(); }},
         {"press",
          [&](TeskTest::CompositorControl& control) { return measurePresses(control, settings); }},
         {"hover",
          [&](TeskTest::CompositorControl& control) { return measureHover(control, settings); }}});
}
