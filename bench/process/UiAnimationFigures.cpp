/*
 * Compares the CPU cost per frame of two ways of animating, and prints the rows of a separate run
 * about end callbacks. frameCost starts a new process for each sample and brackets the animation
 * with two ThreadActivity readings. measureAnimationCost collects those samples over several
 * rounds and reports medians.
 */
#include "UiAnimationFigures.h"

#include "CallFigures.h"
#include "UiBenchRun.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Microseconds of CPU per frame: of every thread (lavapipe's most, whose
// share swings with the machine's load), and of the two threads the module
// could add to, main and script.
struct FrameCost {
    double frames = 0;
    double totalUs = 0;
    double mainUs = 0;
    double scriptUs = 0;
};

// Reads the number right after the key, so "frames=120" gives 120; a missing key gives 0, which
// frameCost treats as no frames.
long numberAfter(const std::string& row, const std::string& key) {
    const size_t at = row.find(key);
    return at == std::string::npos ? 0 : std::stol(row.substr(at + key.size()));
}

// CPU per frame between the script's start and end rows.
std::optional<FrameCost> frameCost(const std::string& mode) {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments(mode, TESK_BENCH_MODULE_DIR));
    if (!tesk.waitForLine("bench animate start", benchRowLimit)) {
        std::cerr << mode << ": the boxes never faded\n";
        return std::nullopt;
    }
    // Read once the start row has arrived, which keeps the CPU spent on start-up out of the
    // difference.
    const auto before = ThreadActivity::read(tesk.pid());
    const auto end = benchRow(tesk, "bench animate end");
    // Must come before the interrupt: the threads' /proc entries are still there, and shutdown
    // work is not counted.
    const auto after = ThreadActivity::read(tesk.pid());
    tesk.interruptAndWait();
    FrameCost cost;
    cost.frames = end ? static_cast<double>(numberAfter(*end, "frames=")) : 0;
    // Covers a missing end row as well as a count of zero, and protects the division below.
    if (cost.frames <= 0) {
        std::cerr << mode << ": no frames\n";
        return std::nullopt;
    }
    for (const auto& [label, cpuNs] : cpuSpent(tesk.pid(), before, after)) {
        // For example, 6,000,000 ns over 120 frames is 50 us per frame.
        const double us = cpuNs / 1e3 / cost.frames;
        cost.totalUs += us;
        if (label == "main") {
            cost.mainUs += us;
        } else if (label.find(":script") != std::string::npos) {
            cost.scriptUs += us;
        }
    }
    std::printf("animate: %-14s frames %4.0f  cpu us/frame all threads %7.1f  main %7.1f  "
                "script %6.1f\n",
                mode.c_str(), cost.frames, cost.totalUs, cost.mainUs, cost.scriptUs);
    std::fflush(stdout);
    return cost;
}

} // namespace

bool measureAnimationCost(TeskTest::CompositorControl& control, int rounds) {
    // All threads, then main and script, per way of animating.
    std::vector<double> all[2];
    std::vector<double> engine[2];
    const char* modes[2] = {"animate-module", "animate-c"};
    // The two ways alternate within a round, so a slow change in the machine's load falls on both
    // instead of skewing one.
    for (int round = 0; round < rounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            const auto cost = frameCost(modes[way]);
            // Both modes use the same window title, so the old window has to be gone before the
            // next process is started.
            if (!cost || !control.waitFor("gone title=Bench")) {
                return false;
            }
            all[way].push_back(cost->totalUs);
            engine[way].push_back(cost->mainUs + cost->scriptUs);
        }
    }
    std::printf("animate: 1000 boxes, median cpu us/frame through the module / through the C "
                "functions: main and script %.1f / %.1f, all threads %.1f / %.1f (goal: no "
                "more through the module)\n",
                percentile(engine[0], 0.5), percentile(engine[1], 0.5), percentile(all[0], 0.5),
                percentile(all[1], 0.5));
    return true;
}

// Prints rows as they come until one contains "done", which is printed too; a row that fails to
// arrive ends the run as a failure.
bool measureEndCallbacks() {
    BenchProcess tesk(TESK_EXECUTABLE, uiScriptArguments("ends", TESK_BENCH_MODULE_DIR));
    for (;;) {
        const auto row = benchRow(tesk, "bench ends");
        if (!row) {
            return false;
        }
        std::printf("ends: %s\n", row->c_str());
        std::fflush(stdout);
        if (row->find("done") != std::string::npos) {
            break;
        }
    }
    tesk.interruptAndWait();
    return true;
}
