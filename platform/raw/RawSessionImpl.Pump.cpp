/*
 * Runs the session's event loop: wait() sleeps until a descriptor or a deadline is due, and pump()
 * handles what has arrived. One turn goes through termination, VT release, VT acquire, DRM master,
 * deferred suspensions, hotplug and, last, input. Giving up the VT stops outputs, input and master
 * before the kernel is told. Getting it back takes two steps, the acknowledgement and then
 * retryMaster(), which sets vtActive again once each card has its master.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/SteadyClock.h"
#include "platform/raw/RawDisplayOrder.h"
#include "platform/raw/RawOutput.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Tesk {

namespace {

constexpr double masterRetryIntervalMs = 250.0;

// Seconds from now until `deadlineMs`, never negative.
double secondsUntil(double deadlineMs, double nowMs) {
    // A deadline at 1250 ms seen at 1000 ms gives 0.25 s.
    return std::max((deadlineMs - nowMs) / 1000.0, 0.0);
}

std::optional<double> earlier(std::optional<double> timeout, double candidate) {
    return timeout ? std::min(*timeout, candidate) : candidate;
}

struct EventRelease {
    void operator()(libinput_event* event) const { libinput_event_destroy(event); }
};
using InputEvent = std::unique_ptr<libinput_event, EventRelease>;

} // namespace

void RawSession::Impl::pump() {
    // Emptied before the requests are read, so one that arrives between the two is still seen in
    // this turn.
    drainPipe();
    if (RawVtSignals::takeQuit()) {
        terminationRequested = true;
        return;
    }
    // A refused release ends the turn here; hotplug and input wait for the next one.
    if (RawVtSignals::releasePending() && !releaseVt()) {
        return;
    }
    if (RawVtSignals::takeAcquire()) {
        acknowledgeAcquire();
    }
    if (masterRetryPending && Vorel::steadyNowMs() >= nextMasterRetry) {
        retryMaster();
    }
    retryDeferredSuspensions();
    pumpHotplug();
    pumpInput();
}

void RawSession::Impl::pumpHotplug() {
    // One re-scan per event: each may be another connector.
    while (input.hotplugMonitor() != nullptr) {
        udev_device* event = udev_monitor_receive_device(input.hotplugMonitor());
        if (event == nullptr) {
            return;
        }
        // Only the arrival counts. The refresh reads the current state itself, so the event's
        // device is not looked at.
        udev_device_unref(event);
        refresh();
    }
}

void RawSession::Impl::pumpInput() {
    if (!vtActive || input.input() == nullptr) {
        return;
    }
    if (libinput_dispatch(input.input()) < 0) {
        throw std::runtime_error("Raw input dispatch failed");
    }
    // The event is destroyed when its iteration ends, so handlers must not keep the pointer.
    while (const InputEvent event{libinput_get_event(input.input())}) {
        inputEvent(event.get());
    }
    // Comes after the queue is empty, so a key release read in this turn is handled before repeats
    // are.
    keys.repeat(Vorel::steadyNowMs());
}

// Needs a non-blocking read end; otherwise the read after the last byte would hang the pump.
void RawSession::Impl::drainPipe() {
    std::array<char, 64> buffer{};
    while (pipeRead >= 0 && read(pipeRead, buffer.data(), buffer.size()) > 0) {
    }
}

bool RawSession::Impl::releaseVt() {
    masterRetryPending = false;
    RawVtSignals::takeRelease();
    releaseKeys();
    if (!suspendAll()) {
        // The kernel keeps this VT; its next release signal tries again.
        ioctl(ttyFd, VT_RELDISP, 0);
        // Some outputs may have suspended before another refused. While vtActive is set,
        // reconciling can start them again.
        refresh();
        return false;
    }
    if (input.input() != nullptr) {
        libinput_suspend(input.input());
    }
    for (const auto& card : cards) {
        drmDropMaster(card->descriptor());
    }
    vtActive = false;
    // Sent last: from here the kernel may hand the VT to another session, which needs DRM master
    // to be free.
    ioctl(ttyFd, VT_RELDISP, 1);
    return true;
}

void RawSession::Impl::acknowledgeAcquire() {
    ioctl(ttyFd, VT_RELDISP, VT_ACKACQ);
    masterRetryPending = true;
    // Zero makes the first try due at once, within the same pump() turn.
    nextMasterRetry = 0.0;
}

void RawSession::Impl::retryMaster() {
    // Every card's master; the next try asks again for those still out.
    bool all = true;
    for (const auto& card : cards) {
        // The call stands on the left so that a failure on one card does not skip the rest.
        all = drmSetMaster(card->descriptor()) == 0 && all;
    }
    if (!all) {
        nextMasterRetry = Vorel::steadyNowMs() + masterRetryIntervalMs;
        return;
    }
    masterRetryPending = false;
    // Must precede the refresh, because neither reconcile() nor acquireCard() starts an output
    // without it.
    vtActive = true;
    if (input.input() != nullptr) {
        libinput_resume(input.input());
    }
    refresh();
}

// Returns true if a descriptor other than wakeFd has events; a timeout, an interrupted poll or a
// wake alone gives false. Pending retries and key repeats shorten the timeout, down to zero if one
// is overdue.
bool RawSession::Impl::wait(int wakeFd, std::optional<double> timeoutSeconds) {
    for (const auto& output : live()) {
        if (const std::optional<double> retry = output->suspensionRetry()) {
            timeoutSeconds = earlier(timeoutSeconds, secondsUntil(*retry, Vorel::steadyNowMs()));
        }
    }
    if (masterRetryPending) {
        timeoutSeconds = earlier(timeoutSeconds, secondsUntil(nextMasterRetry, Vorel::steadyNowMs()));
    }
    if (const std::optional<double> repeat = keys.nextRepeat()) {
        timeoutSeconds = earlier(timeoutSeconds, secondsUntil(*repeat, Vorel::steadyNowMs()));
    }
    std::vector<pollfd> descriptors{pollfd{wakeFd, POLLIN, 0}};
    if (pipeRead >= 0) {
        descriptors.push_back({pipeRead, POLLIN, 0});
    }
    // Polled only while the VT is held: pumpInput() reads nothing otherwise, and unread input
    // would end each poll at once.
    if (input.input() != nullptr && vtActive) {
        descriptors.push_back({libinput_get_fd(input.input()), POLLIN, 0});
    }
    if (input.hotplugMonitor() != nullptr) {
        descriptors.push_back({udev_monitor_get_fd(input.hotplugMonitor()), POLLIN, 0});
    }
    const nfds_t count = descriptors.size();
    if (poll(descriptors.data(), count, pollTimeoutMs(timeoutSeconds)) < 0) {
        if (errno == EINTR) {
            return false;
        }
        throw std::runtime_error("Could not wait for raw input");
    }
    bool rawEvents = false;
    for (nfds_t index = 0; index < count; ++index) {
        if ((descriptors[index].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            throw std::runtime_error("Raw session event descriptor became unavailable");
        }
        // Index 0 is wakeFd, so it must stay first in the list.
        rawEvents = rawEvents || (index > 0 && descriptors[index].revents != 0);
    }
    return rawEvents;
}

} // namespace Tesk
