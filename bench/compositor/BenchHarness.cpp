/*
 * Opens windows for compositor benchmarks and drives them with a small main loop. Each pass
 * handles input, draws the windows whose content changed, presents them and then waits for events.
 * The show functions repeat passes until a window's state says its frame is out, or give up after
 * a time limit. Drawing and waiting communicate through the window's hash, redraw and present
 * flags.
 */
#include "bench/compositor/BenchHarness.h"

#include "scene/Box.h"

#include <memory>

namespace TeskBench {

uint32_t BenchHarness::openBar(const char* display) {
    TeskWindowCreateOptions options{};
    options.display = display;
    options.role = TESK_WINDOW_ROLE_BAR;
    options.layerNamespace = "bench-bar";
    options.acceptPointerEvents = true;
    options.roleOptions.bar.thickness = 32;
    return openWithBox(options);
}

uint32_t BenchHarness::openWithBox(const TeskWindowCreateOptions& options) {
    const uint32_t id = tesk_create_window(&options);
    if (id != 0) {
        // An id of 0 means that no window was made, and addBox needs an existing one.
        addBox(id);
    }
    return id;
}

void BenchHarness::addBox(uint32_t id) {
    // Dereferenced without a check: the id must belong to a live window.
    const Vorel::Window& window = *compositor.getWindow(id);
    const auto ui = registry.ensure(id, window.width, window.height);
    const int32_t box = ui->createElement();
    ui->attach(box);
    ui->findElement(box)->renderable = std::make_shared<Vorel::Box>(
        AABB(Point(0, 0), Point(200, 24)), 4.0f, 4, glm::vec4(1, 0, 0, 1));
}

uint32_t BenchHarness::openToplevel(const char* appId, int width, int height, uint32_t rgb) {
    TeskWindowCreateOptions options{};
    options.role = TESK_WINDOW_ROLE_WINDOW;
    options.title = appId;
    options.roleOptions.window.hasSize = true;
    options.roleOptions.window.width = width;
    options.roleOptions.window.height = height;
    options.roleOptions.window.appId = appId;
    const uint32_t id = tesk_create_window(&options);
    Vorel::Window* window = id == 0 ? nullptr : compositor.getWindow(id);
    if (window != nullptr && window->renderer) {
        // Takes one byte of 0xRRGGBB and scales it to 0..1: 0x336699 gives 51, 102 and 153, so
        // 0.2, 0.4 and 0.6.
        const auto channel = [rgb](int shift) {
            return static_cast<float>((rgb >> shift) & 0xFF) / 255.0f;
        };
        window->renderer->set_clear_color(channel(16), channel(8), channel(0), 1.0f);
    }
    return id;
}

bool BenchHarness::showFirstFrame(uint32_t id) {
    return passUntil([&] {
        const Vorel::Window* window = compositor.getWindow(id);
        // draw stores the hash, so a value other than 0 shows that content was drawn; the cleared
        // flag shows that it no longer waits to be presented.
        return window != nullptr && window->uiStateHash != 0 && !window->needsPresent;
    });
}

bool BenchHarness::showCurrentFrame(uint32_t id) {
    return passUntil([&] {
        const Vorel::Window* window = compositor.getWindow(id);
        return window != nullptr && !window->redrawWanted && !window->needsPresent;
    });
}

bool BenchHarness::passUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        // Runs before the test, so even a condition that already holds costs one pass. The
        // deadline is checked only between passes.
        pass(0.005);
        if (done()) {
            return true;
        }
    }
    return false;
}

void BenchHarness::pass(double waitSeconds) {
    compositor.processInputEvents();
    for (const uint32_t id : compositor.listWindows()) {
        draw(id);
        compositor.presentWindow(id);
    }
    waitForEvents(waitSeconds);
}

void BenchHarness::draw(uint32_t id) {
    Vorel::Window* window = compositor.getWindow(id);
    if (window == nullptr || !window->renderer || !compositor.isWindowConfigured(id)) {
        return;
    }
    const auto ui = registry.ensure(id, window->width, window->height);
    // Also prepares the elements for drawPrepared, so it must come first. The constant time keeps
    // the clock from changing the hash.
    const uint64_t hash = ui->prepareAndComputeCombinedHash(0.0);
    // An unchanged hash skips the drawing unless a redraw was asked for.
    if (!window->redrawWanted && hash == window->uiStateHash) {
        return;
    }
    window->uiStateHash = hash;
    ui->drawPrepared(*window->renderer);
    window->needsPresent = true;
    window->redrawWanted = false;
    // Keeps at most one frame request outstanding per window.
    if (!window->framePending) {
        compositor.requestFrame(id);
    }
}

} // namespace TeskBench
