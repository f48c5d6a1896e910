/*
 * Acts as a raw display backend: it hands out FakeRawOutput objects for a given list of displays
 * and lets a test unplug, replug and refocus them. An output holds its session alive and returns
 * its reserved name on destruction, while the session keeps outputs weakly and skips expired ones.
 * Focus changes pass through moveFocus, which notifies both windows. Hotplug calls drive the
 * window's callbacks and, when they succeed, report the display change last.
 */
#include "FakeRawSession.h"

#include "FakeRawOutput.h"
#include "renderer/VulkanRenderer.h"

#include <poll.h>

#include <algorithm>
#include <utility>

namespace TeskTest {

// Outputs create their surfaces from a Vulkan instance, and Wayland surfaces need this extension
// enabled.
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
    // An empty name takes the first unreserved display. A given name matches even when reserved,
    // so that the next check can report it with its own error.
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
    // shared_from_this requires that the session itself is owned by a shared_ptr.
    auto output = std::make_shared<FakeRawOutput>(shared_from_this(), *found);
    outputs_.push_back(output);
    return output;
}

VkPhysicalDevice FakeRawSession::physicalDevice(const Tesk::PlatformOutput&) const {
    // A capacity of one asks for just the first device; the handle stays null if there is none.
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

void FakeRawSession::pump() {
    ++pumps;
    if (duringPump) {
        duringPump();
    }
}

bool FakeRawSession::wait(int wakeFd, std::optional<double> timeoutSeconds) {
    pollfd wake{wakeFd, POLLIN, 0};
    // Seconds become whole milliseconds, so 1.5 waits 1500 and 0.0005 truncates to 0; without a
    // timeout, -1 blocks until the descriptor is ready. The counter is not read, which leaves
    // draining to the caller.
    poll(&wake, 1, timeoutSeconds ? static_cast<int>(*timeoutSeconds * 1000.0) : -1);
    return false;
}

void FakeRawSession::drawCursor(const std::shared_ptr<Tesk::PlatformOutput>&,
                                Vorel::VulkanRenderer&) {
    ++cursorDraws;
}

void FakeRawSession::ensureFocus() {
    ++ensureFocusCalls;
    if (!focused()) {
        moveFocus(keyboardTarget());
    }
}

bool FakeRawSession::focus(const std::shared_ptr<Tesk::PlatformOutput>& output) {
    // own rejects null and outputs of other sessions, and yields the fake type whose flags are
    // checked next.
    const auto target = own(output);
    if (!target || !target->ready() || target->keyboardInteractivity == 0) {
        return false;
    }
    moveFocus(target);
    return true;
}

bool FakeRawSession::position(const std::shared_ptr<Tesk::PlatformOutput>& output, Point origin) {
    const auto moved = own(output);
    if (!moved) {
        return false;
    }
    moved->moveTo(static_cast<int32_t>(origin.x), static_cast<int32_t>(origin.y));
    return true;
}

bool FakeRawSession::mapDevice(const std::string& deviceId, const std::string& displayId) {
    const auto device = std::find_if(inputDevices.begin(), inputDevices.end(),
                                     [&](const auto& known) { return known.id == deviceId; });
    const bool known = std::any_of(displays_.begin(), displays_.end(), [&](const auto& offered) {
        return offered.metadata.id == displayId;
    });
    // Either capability suffices, so a device with neither, such as a plain keyboard, cannot be
    // mapped.
    const uint32_t mappable = Tesk::RawInputDevice::pointer | Tesk::RawInputDevice::touch;
    // An empty display id is accepted and clears the mapping; any other must belong to an offered
    // display, reserved or not.
    if (device == inputDevices.end() || (device->capabilities & mappable) == 0 ||
        (!displayId.empty() && !known)) {
        return false;
    }
    device->display = displayId;
    return true;
}

// Called from the output's destructor, after which prepare can hand out the same display again.
void FakeRawSession::release(const std::string& name) {
    reserved_.erase(name);
}

void FakeRawSession::reportDisplaysChanged() const {
    if (displaysChanged_) {
        displaysChanged_();
    }
}

bool FakeRawSession::unplug(const std::string& name) {
    const auto gone = output(name);
    if (!gone) {
        return false;
    }
    // Makes ready() false first, so the search for a new focus target passes over this output. If
    // no other qualifies, focus is dropped.
    gone->available = false;
    if (focused() == gone) {
        moveFocus(keyboardTarget());
    }
    const Tesk::OutputCallbacks& bundle = gone->bundle();
    // A window that refuses to suspend stops the sequence here: the output stays unavailable but
    // active, and neither outputState nor the display change is reported.
    if (bundle.suspend && !bundle.suspend()) {
        return false;
    }
    gone->active = false;
    if (bundle.outputState) {
        bundle.outputState(false);
    }
    reportDisplaysChanged();
    return true;
}

void FakeRawSession::replug(const std::string& name) {
    const auto back = output(name);
    if (!back) {
        return;
    }
    // Both flags are restored before the callbacks run, so a window that asks sees the output as
    // present and active again.
    back->available = true;
    back->active = true;
    const Tesk::OutputCallbacks& bundle = back->bundle();
    if (bundle.resize) {
        bundle.resize(back->metadata().width, back->metadata().height);
    }
    if (bundle.outputState) {
        bundle.outputState(true);
    }
    // Gives focus to an eligible output only if none holds it, so replugging does not take it away
    // from another window.
    ensureFocus();
    reportDisplaysChanged();
}

// A null target drops focus. A target that is not ready or takes no keyboard input leaves the
// current focus as it is.
void FakeRawSession::moveFocus(const std::shared_ptr<FakeRawOutput>& target) {
    if (target && (!target->ready() || target->keyboardInteractivity == 0)) {
        return;
    }
    const auto previous = focused();
    if (previous == target) {
        return;
    }
    // Stored before the callbacks, so a window asking during its notification sees the new state.
    // The old holder hears of its loss before the new one hears of its gain.
    focus_ = target;
    if (previous && previous->bundle().focus) {
        previous->bundle().focus(false);
    }
    if (target && target->bundle().focus) {
        target->bundle().focus(true);
    }
}

// The earliest prepared output that qualifies wins.
std::shared_ptr<FakeRawOutput> FakeRawSession::keyboardTarget() const {
    for (const auto& held : outputs_) {
        const auto candidate = held.lock();
        if (candidate && candidate->ready() && candidate->keyboardInteractivity != 0) {
            return candidate;
        }
    }
    return nullptr;
}

// Comparing pointers finds the fake output behind a base pointer without a cast.
std::shared_ptr<FakeRawOutput>
FakeRawSession::own(const std::shared_ptr<Tesk::PlatformOutput>& output) const {
    for (const auto& held : outputs_) {
        const auto candidate = held.lock();
        if (candidate && candidate == output) {
            return candidate;
        }
    }
    return nullptr;
}

// Reserved names keep two live outputs from sharing one, so the first match is the only one.
std::shared_ptr<FakeRawOutput> FakeRawSession::output(const std::string& name) const {
    for (const auto& held : outputs_) {
        const auto candidate = held.lock();
        if (candidate && candidate->metadata().name == name) {
            return candidate;
        }
    }
    return nullptr;
}

} // namespace TeskTest
