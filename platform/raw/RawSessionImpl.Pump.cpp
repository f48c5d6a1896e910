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
#include <stdexcept>

namespace Tesk {

namespace {

constexpr double masterRetryIntervalMs = 250.0;

// Seconds from now until `deadlineMs`, never negative.
double secondsUntil(double deadlineMs, double nowMs) {
    return std::max((deadlineMs - nowMs) / 1000.0, 0.0);
}

std::optional<double> earlier(std::optional<double> timeout, double candidate) {
    return timeout ? std::min(*timeout, candidate) : candidate;
}

} // namespace

void RawSession::Impl::pump() {
    drainPipe();
    if (RawVtSignals::takeQuit()) {
        terminationRequested = true;
        return;
    }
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
}

void RawSession::Impl::drainPipe() {
    std::array<char, 64> buffer{};
    while (pipeRead >= 0 && read(pipeRead, buffer.data(), buffer.size()) > 0) {
    }
}

bool RawSession::Impl::releaseVt() {
    masterRetryPending = false;
    RawVtSignals::takeRelease();
    focus(nullptr);
    if (!suspendAll()) {
        // The kernel keeps this VT; its next release signal tries again.
        ioctl(ttyFd, VT_RELDISP, 0);
        refresh();
        return false;
    }
    if (drmFd >= 0) {
        drmDropMaster(drmFd);
    }
    vtActive = false;
    ioctl(ttyFd, VT_RELDISP, 1);
    return true;
}

void RawSession::Impl::acknowledgeAcquire() {
    ioctl(ttyFd, VT_RELDISP, VT_ACKACQ);
    masterRetryPending = true;
    nextMasterRetry = 0.0;
}

void RawSession::Impl::retryMaster() {
    if (drmSetMaster(drmFd) != 0) {
        nextMasterRetry = Vorel::steadyNowMs() + masterRetryIntervalMs;
        return;
    }
    masterRetryPending = false;
    vtActive = true;
    refresh();
}

bool RawSession::Impl::wait(int wakeFd, std::optional<double> timeoutSeconds) {
    for (const auto& output : live()) {
        if (const std::optional<double> retry = output->suspensionRetry()) {
            timeoutSeconds = earlier(timeoutSeconds, secondsUntil(*retry, Vorel::steadyNowMs()));
        }
    }
    if (masterRetryPending) {
        timeoutSeconds = earlier(timeoutSeconds, secondsUntil(nextMasterRetry, Vorel::steadyNowMs()));
    }
    std::array<pollfd, 2> descriptors{pollfd{wakeFd, POLLIN, 0}, pollfd{pipeRead, POLLIN, 0}};
    const nfds_t count = pipeRead >= 0 ? 2 : 1;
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
        rawEvents = rawEvents || (index > 0 && descriptors[index].revents != 0);
    }
    return rawEvents;
}

} // namespace Tesk
