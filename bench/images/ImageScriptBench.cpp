// "Tesk/Image" on real windows of a private test compositor, drawn by
// lavapipe through the test-platform layer, with the script runtime's queues
// run on the window loop's thread (as the engine's main thread runs the
// tasks between frames):
// - perceptualHash of a 64x64 image from the call to its settled promise, in
//   turns with tesk_image_perceptual_hash on the same image, beside the
//   rig's own floor (a promise already resolved);
// - the longest gap between the presented frames of a 1920x1080 window that
//   redraws every frame while a blur of radius 8 in 2 passes of a 1920x1080
//   image runs as a task, and in a run of as many presents without it right
//   after; the two kinds of run alternate, so that both meet the machine's
//   load alike. Beside them the blur's own time through tesk_image_blur.
// A small driver rather than a Google Benchmark: windows need the event loop.
//
//   images_script_bench [runs]

#include "bench/compositor/BenchHarness.h"
#include "bench/compositor/CycleReport.h"
#include "bench/compositor/ScriptRig.h"
#include "compositor/Window.h"
#include "images/ImageModule.h"
#include "images/tesk_image.h"
#include "scripting/Scripting.h"

#include <algorithm>
#include <chrono>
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
using Layer = TeskTest::VulkanLayerEnvironment;

void registerImage(BenchHarness& harness, Vorel::Scripting& runtime) {
    Module::Image(runtime, harness.compositor, harness.assets, harness.registry);
    runtime.context().eval("import * as Image from 'Tesk/Image'; globalThis.Image = Image;",
                           "<bench>", JS_EVAL_TYPE_MODULE);
}

// A linear gradient of that size under the key, made through the script.
bool makeGradient(ScriptRig& rig, uint32_t id, const char* key, int width, int height) {
    const std::string made =
        rig.settle("Image.gradient(" + std::to_string(id) + ", {dst: '" + key +
                   "', type: 'linear', width: " + std::to_string(width) +
                   ", height: " + std::to_string(height) +
                   ", stops: [{at: 0, colour: [1, 0, 0, 1]}, {at: 1, colour: [0, 0, 1, 1]}]})");
    if (made != std::string("/ram/") + key) {
        std::fprintf(stderr, "gradient: %s\n", made.c_str());
        return false;
    }
    return true;
}

double timeHashCall(uint32_t id) {
    char digits[17] = {};
    const auto begin = Clock::now();
    const int hashed = tesk_image_perceptual_hash(id, "/ram/small", "phash", digits, sizeof digits);
    const double ms = msSince(begin);
    return hashed == 1 ? ms : -1.0;
}

bool isHash(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The time to the promise's settling, or a negative time when it did not
// settle as `expected` says.
double timeSettle(ScriptRig& rig, const std::string& expression,
                  const std::function<bool(const std::string&)>& expected) {
    const auto begin = Clock::now();
    const std::string outcome = rig.settle(expression);
    const double ms = msSince(begin);
    return expected(outcome) ? ms : -1.0;
}

bool reportHash(BenchHarness& harness, ScriptRig& rig, int runs) {
    const uint32_t id = harness.openToplevel("bench-hash", 320, 240, 0x3366cc);
    if (id == 0 || !harness.showFirstFrame(id) || !makeGradient(rig, id, "small", 64, 64))
        return false;
    const std::string call =
        "Image.perceptualHash(" + std::to_string(id) + ", {src: '/ram/small'})";
    std::vector<double> direct, script, floor;
    for (int run = 0; run < runs; ++run) {
        const bool directFirst = run % 2 == 0;
        const double first = directFirst ? timeHashCall(id) : timeSettle(rig, call, isHash);
        const double second = directFirst ? timeSettle(rig, call, isHash) : timeHashCall(id);
        const double resolved =
            timeSettle(rig, "Promise.resolve('')", [](const std::string& v) { return v.empty(); });
        if (first < 0 || second < 0 || resolved < 0) {
            std::fprintf(stderr, "run %d: a hash failed\n", run);
            return false;
        }
        direct.push_back(directFirst ? first : second);
        script.push_back(directFirst ? second : first);
        floor.push_back(resolved);
    }
    std::printf("perceptualHash of a 64x64 image on a 320x240 window, median of %d runs:\n", runs);
    std::printf("  tesk_image_perceptual_hash         %8.3f ms\n", median(direct));
    std::printf("  Image.perceptualHash, to settled   %8.3f ms\n", median(script));
    std::printf("  the rig's floor (resolved promise) %8.3f ms\n", median(floor));
    tesk_destroy_window(id);
    harness.pass(0.0);
    return true;
}

// What a window redrawing every frame goes through: `start` runs at its
// fifth present, and the loop ends three presents after `done` holds.
struct RedrawRun {
    std::function<void()> start;
    std::function<bool(std::size_t presents)> done;
};

// The times of the window's presents, each followed by a request to redraw.
std::vector<Clock::time_point> redrawEveryFrame(ScriptRig& rig, BenchHarness& harness, uint32_t id,
                                                const RedrawRun& steps) {
    constexpr std::size_t startAt = 5;
    std::vector<Clock::time_point> presents;
    std::uint64_t seen = Layer::calls("vkQueuePresentKHR");
    int left = 3;
    rig.runUntil([&] {
        if (const std::uint64_t now = Layer::calls("vkQueuePresentKHR"); now != seen) {
            presents.push_back(Clock::now());
            seen = now;
            if (presents.size() == startAt)
                steps.start();
            else if (presents.size() > startAt && steps.done(presents.size()))
                --left;
        }
        if (Vorel::Window* window = harness.compositor.getWindow(id))
            window->redrawWanted = true;
        return left <= 0;
    });
    return presents;
}

double longestGap(const std::vector<Clock::time_point>& presents) {
    double longest = 0;
    for (std::size_t i = 1; i < presents.size(); ++i)
        longest = std::max(
            longest, std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
    return longest;
}

double timeBlurCall(uint32_t id) {
    char key[64] = {};
    const auto begin = Clock::now();
    const int blurred = tesk_image_blur(id, "/ram/large", "direct", 8, 2, false, key, sizeof key);
    const double ms = msSince(begin);
    return blurred == 1 ? ms : -1.0;
}

// The presents of a run with the blur as a task, or of one without that ends
// after `length` presents.
std::vector<Clock::time_point> blurRun(BenchHarness& harness, ScriptRig& rig, uint32_t id,
                                       bool withBlur, std::size_t length) {
    if (!withBlur)
        return redrawEveryFrame(rig, harness, id,
                                {[] {}, [&](std::size_t presents) { return presents + 3 >= length; }});
    rig.eval("globalThis.blurred = false;");
    const RedrawRun blurTask{[&] {
                                 rig.eval("Image.blur(" + std::to_string(id) +
                                          ", {src: '/ram/large', dst: 'blurred', radius: "
                                          "8, passes: 2}).then(() => { blurred = true; });");
                             },
                             [&](std::size_t) { return rig.eval("blurred") == "true"; }};
    return redrawEveryFrame(rig, harness, id, blurTask);
}

bool reportBlurGap(BenchHarness& harness, ScriptRig& rig, int runs) {
    const uint32_t id = harness.openToplevel("bench-blur", 1920, 1080, 0x202020);
    if (id == 0 || !harness.showFirstFrame(id) || !makeGradient(rig, id, "large", 1920, 1080))
        return false;
    harness.addBox(id);
    std::vector<double> with, without, ratios, blurs, presents;
    for (int run = 0; run < runs; ++run) {
        // Each run with the blur is followed by one as long without it.
        const std::vector<Clock::time_point> blurred = blurRun(harness, rig, id, true, 0);
        const std::vector<Clock::time_point> plain =
            blurRun(harness, rig, id, false, blurred.size());
        if (blurred.size() < 2 || plain.size() < 2)
            return false;
        with.push_back(longestGap(blurred));
        without.push_back(longestGap(plain));
        ratios.push_back(with.back() / without.back());
        presents.push_back(static_cast<double>(blurred.size()));
        blurs.push_back(timeBlurCall(id));
        if (blurs.back() < 0)
            return false;
    }
    std::printf("a 1920x1080 window redrawing every frame, %d pairs of runs of the same number of "
                "presents (median %.0f):\n",
                runs, median(presents));
    std::printf("  longest gap with a blur (radius 8, 2 passes) as a task: median %7.2f ms, worst "
                "%7.2f ms\n",
                median(with), *std::max_element(with.begin(), with.end()));
    std::printf("  longest gap without it:                              median %7.2f ms, worst "
                "%7.2f ms\n",
                median(without), *std::max_element(without.begin(), without.end()));
    std::printf("  with / without, pair by pair: median %5.2f, worst %5.2f; tesk_image_blur alone "
                "%7.2f ms\n",
                median(ratios), *std::max_element(ratios.begin(), ratios.end()), median(blurs));
    tesk_destroy_window(id);
    harness.pass(0.0);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    BenchHarness harness({.width = 1920, .height = 1080});
    ScriptRig rig(harness, [&](Vorel::Scripting& runtime) { registerImage(harness, runtime); });
    const bool ok =
        reportHash(harness, rig, runs) && reportBlurGap(harness, rig, std::min(runs, 10));
    if (!ok)
        std::fprintf(stderr, "a call failed\n");
    return ok ? 0 : 1;
}
