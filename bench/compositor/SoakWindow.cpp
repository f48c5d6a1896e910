/*
 * Opens the toplevel a soak keeps for its whole run and gathers each reading from the process, the
 * compositor's window and, where there is one, the test compositor's control connection.
 */
#include "bench/compositor/SoakWindow.h"

#include "renderer/VulkanWindowBackend.h"

namespace TeskBench {

SoakWindow::SoakWindow(BenchHarness& harness, std::string appId, uint32_t rgb)
    : harness_(harness)
    , selector_("app_id=" + appId)
    , id_(harness.openToplevel(appId.c_str(), 300, 200, rgb)) {}

bool SoakWindow::onTestCompositor() const {
    return harness_.headless.kind() == TeskTest::CompositorKind::Test;
}

SoakReading SoakWindow::read(long cycles) const {
    SoakReading reading;
    reading.cycles = cycles;
    reading.seconds = msSince(begin_) / 1000.0;
    reading.residentKiB = residentKiB();
    reading.heapKiB = heapKiB();
    reading.descriptors = openDescriptors();
    reading.threads = threadCount();
    // On sway both counts keep their default of -1, so their growth comes out as zero.
    if (onTestCompositor()) {
        const auto client = harness_.headless.control().run("client " + selector_);
        reading.registries = client.integer("registries");
        reading.objects = client.integer("objects");
    }
    if (const Vorel::Window* window = harness_.compositor.getWindow(id_)) {
        reading.swapchains = window->renderer->swapchains_built();
        // A constant offset in the ids does not matter to the resize soak, which compares the
        // difference of two readings.
        reading.frames = window->renderer->window_backend->nextPresentId - 1;
    }
    return reading;
}

} // namespace TeskBench
