#pragma once

#include "bench/compositor/BenchHarness.h"
#include "bench/compositor/SoakReport.h"

#include <cstdint>
#include <string>

namespace TeskBench {

// A soak driver's lasting toplevel (300x200, one opaque colour) and the
// readings taken with it.
class SoakWindow {
public:
    SoakWindow(BenchHarness& harness, std::string appId, uint32_t rgb);

    uint32_t id() const { return id_; }
    const std::string& selector() const { return selector_; }
    bool onTestCompositor() const;
    // The process's resources, this window's swapchains and frames, and on
    // the test compositor the registries and objects of the connection.
    SoakReading read(long cycles) const;

private:
    BenchHarness& harness_;
    std::string selector_;
    uint32_t id_;
    Clock::time_point begin_ = Clock::now();
};

} // namespace TeskBench
