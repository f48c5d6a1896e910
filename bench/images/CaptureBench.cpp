// Element images and screenshots on a private test compositor, drawn by
// lavapipe through the test-platform layer:
// - a "vulkan" screenshot of an idle toplevel of 320x240 and of 1920x1080,
//   from the call to its pixels in the store, beside the output's frame
//   period (the goal: under two);
// - a "wayland" screenshot of a 1920x1080 output;
// - tesk_image_render of a 400x300 subtree, with and without read-back, each
//   time into the same key, and the Vulkan objects each repeat creates
//   (counted by the layer): those of the target and the pass cache (images,
//   views, render passes, framebuffers), the buffers with their memory (a
//   per-draw buffer while the last render is still on the GPU, the read-back's
//   staging buffer) and the one-shot command buffers.
// A small driver rather than a Google Benchmark: windows need the event loop.
//
//   images_capture_bench [runs]

#include "bench/compositor/BenchHarness.h"
#include "bench/compositor/CycleReport.h"
#include "images/tesk_image.h"
#include "scene/Box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using TeskBench::Clock;
using TeskBench::median;
using TeskBench::msSince;
using Harness = TeskBench::BenchHarness;
using Creations = TeskTest::VulkanLayerEnvironment;

struct Created {
    std::uint64_t targetObjects = 0;
    std::uint64_t buffers = 0;
    std::uint64_t commandBuffers = 0;
};

Created createdSoFar() {
    Created created;
    for (const char* kind :
         {"vkCreateImage", "vkCreateImageView", "vkCreateRenderPass", "vkCreateFramebuffer"})
        created.targetObjects += Creations::calls(kind);
    created.buffers = Creations::calls("vkCreateBuffer") + Creations::calls("vkAllocateMemory");
    created.commandBuffers = Creations::calls("vkAllocateCommandBuffers");
    return created;
}

double perRun(std::uint64_t before, std::uint64_t after, int runs) {
    return static_cast<double>(after - before) / runs;
}

// The median time of the call in milliseconds, or a negative time when
// one run failed; `settle` runs between the calls, untimed.
double medianOf(int runs, const std::function<bool()>& call,
                const std::function<bool()>& settle = [] { return true; }) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto begin = Clock::now();
        if (!call())
            return -1.0;
        times.push_back(msSince(begin));
        if (!settle())
            return -1.0;
    }
    return median(times);
}

bool reportVulkanCapture(Harness& harness, int width, int height, int runs) {
    const uint32_t id = harness.openToplevel("bench-capture", width, height, 0x3366cc);
    if (id == 0 || !harness.showFirstFrame(id))
        return false;
    harness.addBox(id);
    // Idle again before the next one: the loop has presented what it drew.
    const double ms = medianOf(
        runs, [&] { return tesk_screenshot_capture(id, "bench", "vulkan", nullptr, false, false); },
        [&] { return harness.showCurrentFrame(id); });
    const uint32_t hz = harness.compositor.getWindowRefreshHz(id);
    std::printf("  \"vulkan\" %4dx%-4d  %8.2f ms   (%.2f frame periods at %u Hz)\n", width, height,
                ms, hz ? ms * hz / 1000.0 : 0.0, hz);
    tesk_destroy_window(id);
    return ms >= 0.0;
}

bool reportWaylandCapture(Harness& harness, int runs) {
    const uint32_t id = harness.openBar("HEADLESS-1");
    if (id == 0 || !harness.showFirstFrame(id))
        return false;
    const double ms = medianOf(runs, [&] {
        return tesk_screenshot_capture(id, "bench", "wayland", "HEADLESS-1", false, false) == 1;
    });
    std::printf("  \"wayland\" output 1920x1080  %8.2f ms\n", ms);
    tesk_destroy_window(id);
    return ms >= 0.0;
}

// A 400x300 panel of 48 boxes in rows, inside a window-filling root.
int32_t addSubtree(Harness& harness, uint32_t id) {
    const auto ui = harness.registry.get(id);
    const int32_t root = ui->createElement();
    ui->attach(root);
    const int32_t panel = ui->createElement();
    ui->attach(root, static_cast<uint64_t>(panel));
    Vorel::UiElement& element = *ui->findElement(panel);
    element.item.hasAabb = true;
    element.item.aabb = AABB(Point(0, 0), Point(400, 300));
    element.renderable = std::make_shared<Vorel::Box>(AABB(Point(0, 0), Point(400, 300)), 8.0f,
                                                      4, glm::vec4(0.1f, 0.1f, 0.2f, 1.0f));
    for (int i = 0; i < 48; ++i) {
        const int32_t box = ui->createElement();
        ui->attach(panel, static_cast<uint64_t>(box));
        Vorel::UiElement& child = *ui->findElement(box);
        const Point corner(10.0f + static_cast<float>(i % 8) * 48.0f,
                           10.0f + static_cast<float>(i / 8) * 48.0f);
        child.item.hasAabb = true;
        child.item.aabb = AABB(corner, corner + Point(40, 40));
        child.renderable = std::make_shared<Vorel::Box>(AABB(Point(0, 0), Point(40, 40)), 6.0f,
                                                        4, glm::vec4(0.9f, 0.3f, 0.2f, 1.0f));
    }
    return panel;
}

bool reportRender(Harness& harness, int runs) {
    const uint32_t id = harness.openToplevel("bench-render", 800, 600, 0x202020);
    if (id == 0 || !harness.showFirstFrame(id))
        return false;
    const int32_t panel = addSubtree(harness, id);
    if (!harness.showCurrentFrame(id))
        return false;
    std::printf("tesk_image_render of a 400x300 subtree (49 boxes), median of %d runs:\n", runs);
    for (const bool readBack : {false, true}) {
        const auto render = [&] {
            return tesk_image_render(id, panel, "bench", true, false, 0, 0, false, false,
                                     readBack, nullptr, 0) == 1;
        };
        if (!render())
            return false;
        const Created before = createdSoFar();
        const double ms = medianOf(runs, render);
        const Created after = createdSoFar();
        std::printf("  %-16s %8.2f ms; per repeat %.1f target or pass objects, %.1f buffers and "
                    "memory, %.1f command buffers\n",
                    readBack ? "with read-back" : "without read-back", ms,
                    perRun(before.targetObjects, after.targetObjects, runs),
                    perRun(before.buffers, after.buffers, runs),
                    perRun(before.commandBuffers, after.commandBuffers, runs));
    }
    tesk_destroy_window(id);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    Harness harness({.width = 1920, .height = 1080});
    std::printf("tesk_screenshot_capture, call to stored pixels, median of %d runs:\n", runs);
    const bool ok = reportVulkanCapture(harness, 320, 240, runs) &&
                    reportVulkanCapture(harness, 1920, 1080, runs) &&
                    reportWaylandCapture(harness, runs) && reportRender(harness, runs);
    if (!ok)
        std::fprintf(stderr, "a capture or render failed\n");
    return ok ? 0 : 1;
}
