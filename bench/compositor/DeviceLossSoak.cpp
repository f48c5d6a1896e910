// Device loss under an animating window, on a private test compositor and
// lavapipe through the test-platform layer, driven by the main program's own
// hooks (tick, render with the UI's draw pass, post-render with the
// compositor's present):
// - the layer answers every Nth image acquisition (default 100) with
//   VK_ERROR_DEVICE_LOST, for a run of frames (default 5,000);
// - every frame has content of its own (the colour of the window's one box
//   changes with each frame), and the next frame starts only once the
//   window's frame went out, so a frame whose content never reached the
//   display would stop the run;
// - after each loss, and every 50th frame, the pixel of the test compositor
//   must show that frame's colour.
// It prints the losses injected and recovered, the frames presented, the
// loop passes and time a recovered frame took, and resident memory, heap in
// use and held free, and open descriptors along the way; it exits 1 when a frame was not
// presented within 30 s or a recovered frame showed other content. With
// "sway" it runs on a private headless sway instead, reading pixels from
// grim's pictures.
//
//   device_loss_soak [frames] [loss every N acquisitions] [sway]

#include "bench/compositor/CompositorStack.h"
#include "bench/compositor/ProcessFigures.h"
#include "compositor/tesk_compositor.h"
#include "scene/Box.h"
#include "tests/support/engine/EngineLoopRig.h"
#include "tests/support/wayland/Screenshot.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TeskBench::Clock;
using TeskBench::heapFreeKiB;
using TeskBench::heapKiB;
using TeskBench::msSince;
using TeskBench::openDescriptors;
using TeskBench::residentKiB;
using Stage = Vorel::RendererStage;

constexpr auto framePatience = std::chrono::seconds(30);
// Where the 320x240 toplevel shows on the 1280x720 output (sway tiles it
// over the whole output).
constexpr int probeX = 640;
constexpr int probeY = 360;

// A colour of its own per frame, opaque, channels far enough apart to tell
// neighbouring frames apart on screen.
uint32_t frameRgb(int frame) {
    const int step = frame % 125;
    return static_cast<uint32_t>((40 + 40 * (step % 5)) << 16 | (40 + 40 * ((step / 5) % 5)) << 8 |
                                 (40 + 40 * (step / 25)));
}

// The vertex colour that shows as the sRGB bytes on screen: vertex colours
// are sRGB-encoded, as the screen is.
glm::vec4 vertexColourShowing(uint32_t rgb) {
    const auto channel = [&](int shift) {
        return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f;
    };
    return {channel(16), channel(8), channel(0), 1.0f};
}

bool near(uint32_t shown, uint32_t expected) {
    for (const int shift : {0, 8, 16}) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 6) {
            return false;
        }
    }
    return true;
}

// The process's compositor stack with the main loop's hooks.
class Harness : public TeskBench::CompositorStack {
public:
    Harness(const std::string& faults, TeskTest::CompositorKind kind)
        : CompositorStack({.kind = kind}) {
        layer.setFaults(faults);
    }

    // A toplevel whose UI is one box covering it; 0 on failure.
    uint32_t openWindow() {
        TeskWindowCreateOptions options{};
        options.role = TESK_WINDOW_ROLE_WINDOW;
        options.title = "device loss soak";
        options.roleOptions.window.hasSize = true;
        options.roleOptions.window.width = 320;
        options.roleOptions.window.height = 240;
        options.roleOptions.window.appId = "tesk-soak";
        const uint32_t id = tesk_create_window(&options);
        if (id == 0 || !runUntil([&] { return compositor.isWindowConfigured(id); })) {
            return 0;
        }
        Vorel::Window& window = *compositor.getWindow(id);
        window.renderer->set_clear_color(0.0f, 0.0f, 0.0f, 1.0f);
        const auto ui = registry.ensure(id, window.width, window.height);
        const int32_t element = ui->createElement();
        ui->attach(element);
        box = std::make_shared<Vorel::Box>(AABB(Point(0, 0), Point(4096, 4096)), 0.0f, 1,
                                           glm::vec4(0, 0, 0, 1));
        ui->findElement(element)->renderable = box;
        return id;
    }
    // The content of the next frame, as a script's call would change it.
    void show(uint32_t rgb) {
        box->setColor(vertexColourShowing(rgb));
        engineLoop.loop().frameRequested = true;
    }
    // One pass of the main loop, then a wait for events of at most 5 ms.
    void pass() {
        time += 1.0 / 60.0;
        engineLoop.pass(time);
        waitForEvents(0.005);
    }
    template <class Done>
    bool runUntil(Done&& done) {
        const auto deadline = Clock::now() + framePatience;
        while (Clock::now() < deadline) {
            pass();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    bool probeShows(uint32_t rgb) {
        uint32_t shown = 0;
        const bool ok = runUntil([&] {
            shown = probePixel();
            return near(shown, rgb);
        });
        if (!ok) {
            std::fprintf(stderr, "pixel is %06x, not %06x\n", shown, rgb);
        }
        return ok;
    }

    uint32_t probePixel() {
        if (headless.kind() == TeskTest::CompositorKind::Sway) {
            return TeskTest::Screenshot::ofOutput(headless).colourAt(probeX, probeY);
        }
        return headless.control().pixel(probeX, probeY);
    }

    TeskTest::EngineLoopRig engineLoop{compositor, registry};
    std::shared_ptr<Vorel::Box> box;
    double time = 0.0;
};

struct Figures {
    int framesPresented = 0;
    int lossesSeen = 0;
    int lossesRecovered = 0;
    int contentChecked = 0;
    int maxPassesPerFrame = 0;
    std::vector<double> recoveredFrameMs;
};

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;
    const int lossEvery = argc > 2 ? std::max(2, std::atoi(argv[2])) : 100;
    const bool onSway = argc > 3 && std::string(argv[3]) == "sway";
    Harness harness("fail=vkAcquireNextImageKHR@every" + std::to_string(lossEvery) +
                        ":VK_ERROR_DEVICE_LOST",
                    onSway ? TeskTest::CompositorKind::Sway : TeskTest::CompositorKind::Test);
    std::printf("on %s\n", onSway ? "headless sway" : "the test compositor");
    const uint32_t id = harness.openWindow();
    if (id == 0) {
        std::fprintf(stderr, "the window did not open\n");
        return 1;
    }
    Figures figures;
    const auto start = Clock::now();
    std::printf("%8s %10s %8s %12s %10s %14s %12s\n", "frame", "losses", "ms", "resident-KiB",
                "heap-KiB", "heap-free-KiB", "descriptors");
    for (int frame = 0; frame < frames; ++frame) {
        const uint32_t rgb = frameRgb(frame);
        harness.show(rgb);
        const auto frameStart = Clock::now();
        bool lost = false;
        int passes = 0;
        const Vorel::Window& window = *harness.compositor.getWindow(id);
        const bool presented = harness.runUntil([&] {
            ++passes;
            lost = lost || window.lastResultStage == static_cast<int32_t>(Stage::Recovery);
            return window.lastResultKind == 0 && !window.needsPresent && !window.redrawWanted;
        });
        if (!presented) {
            std::fprintf(stderr, "frame %d was not presented within 30 s\n", frame);
            return 1;
        }
        ++figures.framesPresented;
        figures.maxPassesPerFrame = std::max(figures.maxPassesPerFrame, passes);
        if (lost) {
            ++figures.lossesSeen;
            figures.recoveredFrameMs.push_back(msSince(frameStart));
        }
        // The frame that met a loss, and every 50th, is on screen with its own content.
        if (lost || frame % 50 == 0) {
            if (!harness.probeShows(rgb)) {
                std::fprintf(stderr, "frame %d shows other content\n", frame);
                return 1;
            }
            ++figures.contentChecked;
            figures.lossesRecovered += lost ? 1 : 0;
        }
        if (frame % 1000 == 0 || frame == frames - 1) {
            std::printf("%8d %10d %8.0f %12ld %10ld %14ld %12ld\n", frame, figures.lossesSeen,
                        msSince(start), residentKiB(), heapKiB(), heapFreeKiB(),
                        openDescriptors());
            std::fflush(stdout);
        }
    }
    std::vector<double> recovered = figures.recoveredFrameMs;
    std::sort(recovered.begin(), recovered.end());
    const auto at = [&](double q) {
        return recovered.empty() ? 0.0 : recovered[static_cast<size_t>(q * (recovered.size() - 1))];
    };
    std::printf("frames presented: %d of %d\n", figures.framesPresented, frames);
    std::printf("losses injected (one per %d acquisitions) and recovered with their frame's "
                "content on screen: %d, %d\n",
                lossEvery, figures.lossesSeen, figures.lossesRecovered);
    std::printf("frames whose content was checked on screen: %d\n", figures.contentChecked);
    std::printf("most loop passes for one frame: %d\n", figures.maxPassesPerFrame);
    std::printf("frame meeting a loss, until presented (ms): median %.1f, 90%% %.1f, max %.1f\n",
                at(0.5), at(0.9), at(1.0));
    std::printf("total: %.1f s\n", msSince(start) / 1000.0);
    return figures.lossesRecovered == figures.lossesSeen ? 0 : 1;
}
