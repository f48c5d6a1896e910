// Soak drivers for windows under output hot-plug and resize churn, on a
// private test compositor (default) or headless sway, drawn by lavapipe
// through the test-platform layer. Each prints readings along the way and
// the growth per cycle; a lost connection ends the run with the cycle it
// was lost at.
//
//   window_churn_soak [test|sway] [hot-plug cycles, default 1000]
//                     [resizes, default 10000]

#include "bench/compositor/SoakDrivers.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

bool run(TeskTest::CompositorKind kind, const char* name,
         bool (*driver)(TeskBench::BenchHarness&, long), long count) {
    try {
        TeskBench::BenchHarness harness({.kind = kind});
        return driver(harness, count);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool sway = argc > 1 && std::string(argv[1]) == "sway";
    const auto kind = sway ? TeskTest::CompositorKind::Sway : TeskTest::CompositorKind::Test;
    const long cycles = argc > 2 ? std::atol(argv[2]) : 1000;
    const long resizes = argc > 3 ? std::atol(argv[3]) : 10000;
    bool passed = true;
    if (cycles > 0) {
        passed = run(kind, "hot-plug", &TeskBench::runHotplugSoak, cycles) && passed;
    }
    if (resizes > 0) {
        passed = run(kind, "resize", &TeskBench::runResizeSoak, resizes) && passed;
    }
    return passed ? 0 : 1;
}
