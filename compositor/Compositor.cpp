#include "compositor/Compositor.h"

#include "compositor/WakeWait.h"

namespace Tesk {

namespace {
constexpr int32_t unknownRefreshHz = 60;
}

Compositor::Compositor(Vorel::Assets& assets)
    : assets(assets) {}

Compositor::~Compositor() {
    windowDestroyedHook = nullptr;
    windowResizedHook = nullptr;
    cleanup();
}

bool Compositor::initialize() {
    return true;
}

void Compositor::cleanup() {
    windows.clear();
    rawSession.reset();
}

Vorel::Window* Compositor::getWindow(uint32_t id) {
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : found->second.get();
}

// Without a display back end there is no configure to wait for.
bool Compositor::isWindowConfigured(uint32_t id) const {
    return windows.contains(id);
}

bool Compositor::isRawWindow(uint32_t) const {
    return false;
}

std::shared_ptr<PlatformOutput> Compositor::getOutput(uint32_t) const {
    return {};
}

void Compositor::requestFrame(uint32_t id) {
    if (Vorel::Window* window = getWindow(id)) {
        window->framePending = true;
    }
}

int32_t Compositor::getWindowRefreshHz(uint32_t) const {
    return unknownRefreshHz;
}

// There is no surface to present to: a drawn frame counts as presented.
void Compositor::presentWindow(uint32_t id, double) {
    if (Vorel::Window* window = getWindow(id)) {
        window->needsPresent = false;
    }
}

void Compositor::processInputEvents() {}

bool Compositor::waitForEvents(int wakeFd, std::optional<double> timeoutSeconds) {
    waitForReadable(wakeFd, timeoutSeconds);
    return false;
}

} // namespace Tesk
