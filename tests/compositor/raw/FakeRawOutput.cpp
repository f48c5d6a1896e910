/*
 * Implements the fake output's lifetime, readiness and keyboard focus together with its session.
 * The session reserves the display name before construction and gets it back in the destructor;
 * focus changes are left to the session, which notifies the windows.
 */
#include "FakeRawOutput.h"

#include "compositor/WaylandVulkanSurface.h"

#include <utility>

namespace TeskTest {

// The toplevel reads the name from display_ because the parameter has been moved from by then.
FakeRawOutput::FakeRawOutput(std::shared_ptr<FakeRawSession> session, FakeDisplay display)
    : session_(std::move(session))
    , display_(std::move(display))
    , toplevel_(display_.metadata.name) {}

FakeRawOutput::~FakeRawOutput() {
    session_->release(display_.metadata.name);
}

VkSurfaceKHR FakeRawOutput::createSurface(VkInstance instance) {
    if (display_.surfaceFails) {
        return VK_NULL_HANDLE;
    }
    return Tesk::createWaylandVulkanSurface(instance, toplevel_.display(), toplevel_.surface());
}

bool FakeRawOutput::presentationDue(double nowMs) const {
    return ready() && nowMs >= dueFromMs;
}

void FakeRawOutput::beforeDestroy() {
    ++beforeDestroyCalls;
    // Cleared before focus moves, so keyboardTarget skips this output.
    available = false;
    if (session_->focused().get() == this) {
        session_->moveFocus(session_->keyboardTarget());
    }
}

void FakeRawOutput::setCallbacks(Tesk::OutputCallbacks bundle) {
    Tesk::PlatformOutput::setCallbacks(std::move(bundle));
    attached = static_cast<bool>(callbacks.redraw);
    if (attached && callbacks.outputState) {
        callbacks.outputState(true);
    }
}

void FakeRawOutput::setKeyboardInteractivity(std::uint32_t mode) {
    keyboardInteractivity = mode;
    // Focus is dropped here, not handed to another output.
    if (mode == 0 && session_->focused().get() == this) {
        session_->moveFocus(nullptr);
    }
}

} // namespace TeskTest
