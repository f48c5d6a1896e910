/*
 * Runs benchmark modes by name, one after another, against a single compositor that lives for the
 * whole run. An unknown or failed mode does not end the run but makes the exit status 1.
 */
#include "UiBenchRun.h"

#include "CallFigures.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

std::vector<std::string> uiScriptArguments(const std::string& mode,
                                           const std::string& moduleDirectory) {
    return {mode, "-m", TESK_BENCH_SCRIPT_DIR, "-n", moduleDirectory};
}

int runUiBenchModes(std::vector<std::string> chosen,
                    const std::vector<std::pair<std::string, UiBenchMode>>& known) {
    // `chosen` is a copy, so filling it leaves the caller's list alone; a name given twice runs
    // twice.
    if (chosen.empty()) {
        for (const auto& [name, measure] : known) {
            chosen.push_back(name);
        }
    }
    // Small: a pixel read renders the whole output, on a loaded machine for
    // milliseconds per megapixel.
    TeskTest::HeadlessCompositor compositor({.width = 640, .height = 480});
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    printMachine();
    bool ok = true;
    for (const std::string& mode : chosen) {
        // Buffered figures of earlier modes come out before this mode's messages on the unbuffered
        // std::cerr.
        std::fflush(stdout);
        const auto found = std::find_if(known.begin(), known.end(),
                                        [&](const auto& entry) { return entry.first == mode; });
        if (found == known.end()) {
            std::cerr << "unknown mode " << mode << '\n';
            ok = false;
        } else {
            // The call stands left of `ok`: the other way round, && would skip every mode after a
            // failure.
            ok = found->second(compositor.control()) && ok;
        }
        // The next mode's window must not be taken for this one's.
        ok = compositor.control().waitFor("gone title=Bench") && ok;
    }
    return ok ? 0 : 1;
}
