/*
 * Keeps one toplevel open while outputs change around it, and checks that it and a short-lived bar
 * follow each change. On the test compositor a cycle adds an output, opens a bar there, moves the
 * toplevel over, compares pixels and removes the output; on sway it rescales the one output
 * instead. Warm-up cycles come before the first reading, and the first failing cycle ends the run.
 */
#include "bench/compositor/SoakDrivers.h"
#include "bench/compositor/SoakWindow.h"

#include "platform/wayland/WaylandSession.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace TeskBench {

namespace {

struct OutputScale {
    const char* text;
    double value;
    // The whole number the window's buffer scale must reach, rounded up from the output's: 1.5
    // needs 2.
    int bufferScale;
};

constexpr OutputScale scales[] = {{"1", 1.0, 1}, {"1.5", 1.5, 2}, {"2", 2.0, 2}};
constexpr uint32_t barRed = 0xFF0000;
constexpr uint32_t toplevelBlue = 0x0000FF;

// Two waits in order: the window first takes the new scale, then presents what it was asked to
// draw. The window is looked up on every pass, and a missing one counts as not there yet.
bool showsScale(BenchHarness& harness, const SoakWindow& toplevel, int bufferScale) {
    return harness.passUntil([&] {
        const Vorel::Window* window = harness.compositor.getWindow(toplevel.id());
        return window != nullptr && window->bufferScale == bufferScale;
    }) && harness.showCurrentFrame(toplevel.id());
}

// The output's pixel at logical (x, y) has that colour, once the windows'
// frames reached it.
bool showsColour(BenchHarness& harness, const std::string& output, double scale, int x, int y,
                 uint32_t rgb) {
    auto& control = harness.headless.control();
    // Logical to physical pixels, relative to the named output: at scale 1.5, (120, 220) becomes
    // (180, 330).
    const int px = static_cast<int>(x * scale);
    const int py = static_cast<int>(y * scale);
    uint32_t seen = 0;
    // Keeps the last pixel read, so a timeout can report what was on screen instead.
    if (harness.passUntil([&] { return (seen = control.pixel(px, py, output)) == rgb; })) {
        return true;
    }
    std::fprintf(stderr, "pixel %d,%d of %s is %06x, not %06x\n", px, py, output.c_str(), seen,
                 rgb);
    return false;
}

bool testCompositorCycle(BenchHarness& harness, const SoakWindow& toplevel, const OutputScale& scale) {
    auto& control = harness.headless.control();
    const std::string name =
        control.run(std::string("output add 1280x720 scale ") + scale.text).text("name");
    // The output's left edge in the layout shared by all outputs; the move below needs it, while
    // the pixel checks don't.
    const long left = control.run("output " + name).integer("x");
    // The bar asks for the output by name: wait until this client knows it.
    const auto& outputs = harness.compositor.waylandSession()->outputs();
    harness.passUntil([&] {
        return std::any_of(outputs.begin(), outputs.end(),
                           [&](const WaylandOutputInfo& info) { return info.name == name; });
    });
    const uint32_t bar = harness.openBar(name.c_str());
    // Puts the toplevel's corner 100 right of the output's edge and 200 down, so the probe at
    // (120, 220) falls 20 inside it.
    control.run("window " + toplevel.selector() + " move " + std::to_string(left + 100) + " 200");
    // Tested in order, stopping at the first failure, so later checks can rely on earlier ones:
    // pixels are read only once both windows have drawn. Null means that all held.
    const char* failure = bar == 0 || !harness.showFirstFrame(bar) ? "the bar showed no frame"
                          : !showsScale(harness, toplevel, scale.bufferScale)
                              ? "the toplevel did not take the output's scale"
                          : !showsColour(harness, name, scale.value, 10, 5, barRed)
                              ? "the bar's pixels are wrong"
                          : !showsColour(harness, name, scale.value, 120, 220, toplevelBlue)
                              ? "the toplevel's pixels are wrong"
                              : nullptr;
    // Runs after a failure too, so the added output and the bar don't outlast the cycle. The
    // output goes while the bar is still open on it.
    control.run("output remove " + name);
    tesk_destroy_window(bar);
    // The compositor moves the toplevel back to the first output.
    if (failure == nullptr && !showsScale(harness, toplevel, 1)) {
        failure = "the toplevel did not go back to scale 1";
    }
    if (failure != nullptr) {
        std::fprintf(stderr, "hot-plug at scale %s: %s\n", scale.text, failure);
    }
    return failure == nullptr;
}

bool swayCycle(BenchHarness& harness, const SoakWindow& toplevel, const OutputScale& scale) {
    // The scale stays set after the cycle; the next one replaces it.
    harness.headless.swaymsg(std::string("output HEADLESS-1 scale ") + scale.text);
    const uint32_t bar = harness.openBar();
    const bool shown = bar != 0 && harness.showFirstFrame(bar) &&
                       showsScale(harness, toplevel, scale.bufferScale);
    tesk_destroy_window(bar);
    harness.pass(0.0);
    return shown;
}

} // namespace

bool runHotplugSoak(BenchHarness& harness, long cycles) {
    const SoakWindow toplevel(harness, "soak-hotplug", toplevelBlue);
    if (toplevel.id() == 0 || !harness.showCurrentFrame(toplevel.id())) {
        std::fprintf(stderr, "hot-plug: the toplevel showed no frame\n");
        return false;
    }
    const auto cycle = [&](long done) {
        // The warm-up's 0, 1, 2 visit each scale once; counted cycles start at 1, so they go 1.5,
        // 2, 1 and round again.
        const OutputScale& scale = scales[done % 3];
        return toplevel.onTestCompositor() ? testCompositorCycle(harness, toplevel, scale)
                                           : swayCycle(harness, toplevel, scale);
    };
    // The first cycles fill the caches that stay for the process.
    for (long warm = 0; warm < 3; ++warm) {
        if (!cycle(warm)) {
            std::fprintf(stderr, "hot-plug: warm-up cycle %ld failed\n", warm);
            return false;
        }
    }
    SoakReport report(toplevel.onTestCompositor()
                          ? "output hot-plug cycles (add at scale 1/1.5/2, bar, move, pixels, remove)"
                          : "sway output scale cycles (scale 1/1.5/2, bar made, drawn, destroyed)",
                      cycles, std::size(scales));
    // The starting point, read with the toplevel open and the warm-up done.
    report.add(toplevel.read(0));
    for (long done = 1; done <= cycles; ++done) {
        if (!cycle(done)) {
            std::fprintf(stderr, "hot-plug: cycle %ld failed\n", done);
            // A failed run still records its state at the failing cycle, but returns without
            // finishing the report.
            report.add(toplevel.read(done));
            return false;
        }
        if (report.due(done)) {
            report.add(toplevel.read(done));
        }
    }
    report.finish();
    return true;
}

} // namespace TeskBench
