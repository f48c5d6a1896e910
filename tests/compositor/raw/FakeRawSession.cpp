#include "FakeRawSession.h"

#include "FakeRawOutput.h"
#include "renderer/VulkanRenderer.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace TeskTest {

FakeRawSession::FakeRawSession(std::string ttyPath, std::vector<FakeDisplay> displays)
    : ttyPath(std::move(ttyPath))
    , displays_(std::move(displays))
    , instance_(Vorel::VulkanRenderer::create_default_instance({"VK_KHR_wayland_surface"})) {}

FakeRawSession::~FakeRawSession() {
    if (instance_ != VK_NULL_HANDLE) {
        vkDestroyInstance(instance_, nullptr);
    }
}

std::shared_ptr<Tesk::PlatformOutput> FakeRawSession::prepare(const std::string& display,
                                                              std::optional<Point> position,
                                                              std::string& error) {
    const auto found = std::find_if(displays_.begin(), displays_.end(), [&](const auto& offered) {
        return display.empty() ? !reserved_.contains(offered.metadata.name)
                               : offered.metadata.name == display;
    });
    if (found == displays_.end()) {
        error = "Raw display not found: " + display;
        return nullptr;
    }
    if (!reserved_.insert(found->metadata.name).second) {
        error = "Raw output is already reserved";
        return nullptr;
    }
    preparedPositions.push_back(position);
    return std::make_shared<FakeRawOutput>(shared_from_this(), *found);
}

VkPhysicalDevice FakeRawSession::physicalDevice() const {
    uint32_t count = 1;
    VkPhysicalDevice device = VK_NULL_HANDLE;
    vkEnumeratePhysicalDevices(instance_, &count, &device);
    return device;
}

std::vector<Tesk::OutputMetadata> FakeRawSession::discover(std::string&) {
    std::vector<Tesk::OutputMetadata> found;
    for (const FakeDisplay& display : displays_) {
        found.push_back(display.metadata);
    }
    return found;
}

void FakeRawSession::setDisplaysChanged(std::function<void()> callback) {
    ++displaysChangedSetters;
    displaysChanged_ = std::move(callback);
}

bool FakeRawSession::wait(int wakeFd, std::optional<double> timeoutSeconds) {
    pollfd wake{wakeFd, POLLIN, 0};
    poll(&wake, 1, timeoutSeconds ? static_cast<int>(*timeoutSeconds * 1000.0) : -1);
    return false;
}

void FakeRawSession::drawCursor(const std::shared_ptr<Tesk::PlatformOutput>&,
                                Vorel::VulkanRenderer&) {
    ++cursorDraws;
}

void FakeRawSession::release(const std::string& name) {
    reserved_.erase(name);
}

void FakeRawSession::reportDisplaysChanged() const {
    if (displaysChanged_) {
        displaysChanged_();
    }
}

} // namespace TeskTest
