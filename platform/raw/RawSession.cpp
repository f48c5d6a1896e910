#include "platform/raw/RawSession.h"

#include <poll.h>

#include <cerrno>
#include <cmath>
#include <utility>

namespace Tesk {

namespace {

constexpr const char* noDisplay = "No DRM/KMS display is available";

int pollTimeoutMs(std::optional<double> timeoutSeconds) {
    if (!timeoutSeconds) {
        return -1;
    }
    return static_cast<int>(std::ceil(std::max(0.0, *timeoutSeconds) * 1000.0));
}

} // namespace

RawSession::RawSession(std::string ttyPath)
    : ttyPath(std::move(ttyPath)) {}

std::shared_ptr<PlatformOutput> RawSession::prepare(const std::string&,
                                                    std::optional<Point>,
                                                    std::string& error) {
    error = noDisplay;
    return nullptr;
}

VkInstance RawSession::instance() const {
    return VK_NULL_HANDLE;
}

VkPhysicalDevice RawSession::physicalDevice() const {
    return VK_NULL_HANDLE;
}

std::vector<OutputMetadata> RawSession::discover(std::string& error) {
    error = noDisplay;
    return {};
}

void RawSession::setDisplaysChanged(std::function<void()> callback) {
    displaysChanged = std::move(callback);
}

void RawSession::pump() {}

bool RawSession::wait(int wakeFd, std::optional<double> timeoutSeconds) {
    pollfd wake{wakeFd, POLLIN, 0};
    while (poll(&wake, 1, pollTimeoutMs(timeoutSeconds)) < 0 && errno == EINTR) {
    }
    return false;
}

void RawSession::drawCursor(const std::shared_ptr<PlatformOutput>&, Vorel::VulkanRenderer&) {}

void RawSession::ensureFocus() {}

bool RawSession::focus(const std::shared_ptr<PlatformOutput>&) {
    return false;
}

bool RawSession::position(const std::shared_ptr<PlatformOutput>&, Point) {
    return false;
}

std::vector<RawInputDevice> RawSession::devices() const {
    return {};
}

bool RawSession::mapDevice(const std::string&, const std::string&) {
    return false;
}

bool RawSession::terminationRequested() const {
    return termination;
}

void RawSession::noteTerminationRequest() {
    termination = true;
}

} // namespace Tesk
