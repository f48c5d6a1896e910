/*
 * Forwards the session interface to an implementation object that holds the state, which keeps its
 * members out of the public header. Outputs arrive through their platform interface and are
 * resolved to the raw type behind it. Small answers, such as whether the VT is held or termination
 * was requested, are read straight from the implementation's fields.
 */
#include "platform/raw/RawSession.h"

#include "platform/raw/RawOutput.h"
#include "platform/raw/RawSessionImpl.h"

#include <utility>

namespace Tesk {

RawSession::RawSession(std::string ttyPath)
    : impl(std::make_unique<Impl>(std::move(ttyPath))) {}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
RawSession::~RawSession() = default;

std::shared_ptr<PlatformOutput> RawSession::prepare(const std::string& display,
                                                    std::optional<Point> position,
                                                    std::string& error) {
    // The session goes along because a new output holds a shared pointer to it.
    return impl->prepare(*this, display, position, error);
}

VkInstance RawSession::instance() const {
    return impl->instance;
}

VkPhysicalDevice RawSession::physicalDevice(const PlatformOutput& output) const {
    // An output of another back end fails the cast and gets VK_NULL_HANDLE.
    const auto* raw = dynamic_cast<const Impl::Output*>(&output);
    return raw != nullptr ? raw->gpu() : VK_NULL_HANDLE;
}

std::vector<OutputMetadata> RawSession::discover(std::string& error) {
    return impl->discover(error);
}

void RawSession::setDisplaysChanged(std::function<void()> callback) {
    impl->displaysChanged = std::move(callback);
}

void RawSession::pump() {
    impl->pump();
}

bool RawSession::wait(int wakeFd, std::optional<double> timeoutSeconds) {
    return impl->wait(wakeFd, timeoutSeconds);
}

void RawSession::drawCursor(const std::shared_ptr<PlatformOutput>& output,
                            Vorel::VulkanRenderer& renderer) {
    impl->drawCursor(output, renderer);
}

void RawSession::ensureFocus() {
    // A focus already held is left alone; when no output can take it, keyboardTarget() gives null
    // and nothing gains the focus.
    if (!impl->keys.focused()) {
        impl->focus(impl->keyboardTarget());
    }
}

bool RawSession::focus(const std::shared_ptr<PlatformOutput>& output) {
    return impl->focusRequest(output);
}

bool RawSession::position(const std::shared_ptr<PlatformOutput>& output, Point origin) {
    return impl->position(output, origin);
}

std::vector<RawInputDevice> RawSession::devices() const {
    return impl->devices();
}

bool RawSession::mapDevice(const std::string& deviceId, const std::string& displayId) {
    return impl->mapDevice(deviceId, displayId);
}

bool RawSession::terminationRequested() const {
    return impl->terminationRequested;
}

bool RawSession::active() const {
    return impl->vtActive;
}

} // namespace Tesk
