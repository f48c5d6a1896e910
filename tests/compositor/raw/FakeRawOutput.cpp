#include "FakeRawOutput.h"

#include "compositor/WaylandVulkanSurface.h"

#include <utility>

namespace TeskTest {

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
    return isReady && nowMs >= dueFromMs;
}

} // namespace TeskTest
