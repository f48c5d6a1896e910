/*
 * Ties one process's windows to their UIs on a headless compositor: the constructor joins the
 * parts up, and an eventfd made here goes with each wait.
 */
#include "bench/compositor/CompositorStack.h"

#include "effects/EffectBackends.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace TeskBench {

CompositorStack::CompositorStack(const TeskTest::CompositorOptions& options)
    : headless(options)
    , wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    headless.exportEnvironment();
    Vorel::EffectBackendFactory::install(Vorel::effectBackendFactory());
    // As the engine does: a destroyed window's UI goes with it.
    compositor.windowDestroyedHook = [this](uint32_t id) { registry.windows.erase(id); };
}

CompositorStack::~CompositorStack() {
    // Must precede member destruction: registry dies before compositor, and the hook set above
    // erases from it.
    compositor.cleanup();
    close(wake_);
}

void CompositorStack::waitForEvents(double seconds) {
    compositor.waitForEvents(wake_, seconds);
}

} // namespace TeskBench
