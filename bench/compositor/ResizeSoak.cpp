/*
 * Drives one toplevel through a run of sizes and checks that swapchains are built no more often
 * than frames are presented. Each round sends its configures, then runs the harness until the
 * compositor's window has the last size and a current frame shows. Readings go to a SoakReport
 * along the way, and the first and last of them decide the result. The test compositor takes ten
 * configures a round through its control connection, sway one through swaymsg.
 */
#include "bench/compositor/SoakDrivers.h"
#include "bench/compositor/SoakWindow.h"

#include <cstdio>
#include <string>

namespace TeskBench {

namespace {

// sway holds each configure back until the window committed a frame for the
// one before (its transactions), so there it sends one size per frame.
long configuresPerFrame(const SoakWindow& toplevel) {
    return toplevel.onTestCompositor() ? 10 : 1;
}

// Sends one frame's configures, the last of width x height.
void configure(BenchHarness& harness, const SoakWindow& toplevel, int width, int height) {
    if (toplevel.onTestCompositor()) {
        harness.headless.control().run("configure " + toplevel.selector() + " " +
                                       std::to_string(width) + " " + std::to_string(height) +
                                       " count " + std::to_string(configuresPerFrame(toplevel)));
        return;
    }
    harness.headless.swaymsg("[app_id=soak-resize] resize set width " + std::to_string(width) +
                             " px height " + std::to_string(height) + " px");
}

// The size is awaited first, so the frame checked afterwards is one of the window at its new size.
bool showsSize(BenchHarness& harness, const SoakWindow& toplevel, int width, int height) {
    return harness.passUntil([&] {
        const Vorel::Window* window = harness.compositor.getWindow(toplevel.id());
        return window != nullptr && window->width == width && window->height == height;
    }) && harness.showCurrentFrame(toplevel.id());
}

} // namespace

bool runResizeSoak(BenchHarness& harness, long resizes) {
    const SoakWindow toplevel(harness, "soak-resize", 0x00FF00);
    if (toplevel.id() == 0 || !harness.showCurrentFrame(toplevel.id())) {
        std::fprintf(stderr, "resize: the toplevel showed no frame\n");
        return false;
    }
    if (!toplevel.onTestCompositor()) {
        // A floating window can take any width and height, where a tiled one follows the layout.
        harness.headless.swaymsg("[app_id=soak-resize] floating enable");
        harness.showCurrentFrame(toplevel.id());
    }
    const long perFrame = configuresPerFrame(toplevel);
    // 10000 resizes make 1000 rounds at ten per frame. Fewer than ten still make one full round.
    const long frames = std::max(1L, resizes / perFrame);
    SoakReport report("toplevel configures, " + std::to_string(perFrame) +
                          " per frame (cycles: configures)",
                      frames);
    SoakReading start = toplevel.read(0);
    report.add(start);
    SoakReading last = start;
    for (long frame = 1; frame <= frames; ++frame) {
        // Neighbouring rounds differ in both width and height, so an old size cannot pass for the
        // new one: round 199 asks for 499x299, round 200 for 300x200 and round 201 for 301x201.
        const int width = 300 + static_cast<int>(frame % 200);
        const int height = 200 + static_cast<int>(frame % 100);
        configure(harness, toplevel, width, height);
        if (!showsSize(harness, toplevel, width, height)) {
            const Vorel::Window* window = harness.compositor.getWindow(toplevel.id());
            std::fprintf(stderr, "resize: frame %ld did not show %dx%d but %dx%d\n", frame, width,
                         height, window ? window->width : 0, window ? window->height : 0);
            return false;
        }
        // The last round is read even off the step, so that the totals below cover the whole run.
        if (report.due(frame) || frame == frames) {
            last = toplevel.read(frame * perFrame);
            report.add(last);
        }
    }
    report.finish();
    const auto builds = last.swapchains - start.swapchains;
    const auto presented = last.frames - start.frames;
    std::printf("  %llu swapchains built for %llu frames presented and %ld configures\n",
                static_cast<unsigned long long>(builds), static_cast<unsigned long long>(presented),
                frames * perFrame);
    return builds <= presented;
}

} // namespace TeskBench
