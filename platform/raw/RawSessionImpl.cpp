/*
 * Builds and tears down the raw session's state and traces what happens to the VT. The destructor
 * works from the top layer down: input, then the cards' acquisitions and DRM master, then the
 * Vulkan instance, then the VT modes, and last the descriptors. vtSetUp decides whether there is a
 * VT and master to give back. The trace helpers leave errno as they found it, so they can stand
 * between a call and its error check.
 */
#include "platform/raw/RawSessionImpl.h"

#include "app/Debug.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <xf86drm.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace Tesk {

namespace {

std::ostream& rawTrace() {
    return Vorel::Debug::stream(Vorel::Debug::Channel::Compositor);
}

// The field is a char, which a stream would print as a character; as an int, mode 1 prints as 1.
int modeByte(const vt_mode& mode) {
    return static_cast<signed char>(mode.mode);
}

// Resetting to -1 makes a second call harmless.
void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
    }
    descriptor = -1;
}

} // namespace

RawSession::Impl::Impl(std::string ttyPath)
    : ttyPath(std::move(ttyPath)) {}

RawSession::Impl::~Impl() {
    traceVt("shutdown-start");
    input.release();
    for (const auto& card : cards) {
        // The driver lets go before its instance goes.
        card->releaseAll();
        if (vtSetUp) {
            traceResult("drmDropMaster", drmDropMaster(card->descriptor()));
        }
    }
    if (instance != VK_NULL_HANDLE) {
        rawTrace() << "[raw] destroying Vulkan instance\n";
        vkDestroyInstance(instance, nullptr);
        rawTrace() << "[raw] destroyed Vulkan instance\n";
    }
    if (vtSetUp) {
        restoreVt();
    }
    displaysChanged = nullptr;
    // The pipe closes only after restoreVt has disowned it; otherwise a late signal could write to
    // a closed or reused descriptor.
    closeDescriptor(pipeWrite);
    closeDescriptor(pipeRead);
    closeDescriptor(ttyFd);
    // The cards go last, so their descriptors outlive the instance and the VT restore.
    cards.clear();
}

void RawSession::Impl::restoreVt() {
    // No handler may write to the pipe once the old actions are back.
    RawVtSignals::disown();
    RawVtSignals::restore(savedActions);
    // Only modes that were really saved are put back. A failure is reported and the next mode is
    // still tried.
    if (vtModeSaved) {
        traceResult("restore VT_SETMODE", ioctl(ttyFd, VT_SETMODE, &savedVtMode));
    }
    if (keyboardModeSaved) {
        traceResult("restore KDSKBMODE", ioctl(ttyFd, KDSKBMODE, savedKeyboardMode));
    }
    if (displayModeSaved) {
        traceResult("restore KDSETMODE", ioctl(ttyFd, KDSETMODE, savedDisplayMode));
    }
    traceVt("restored");
}

void RawSession::Impl::traceVt(const char* label) const {
    // Returning early also spares the four queries when nobody reads the trace.
    if (ttyFd < 0 || !Vorel::Debug::is_channel_enabled(Vorel::Debug::Channel::Compositor)) {
        return;
    }
    const int savedErrno = errno;
    int display = -1;
    int keyboard = -1;
    vt_mode mode{};
    vt_stat state{};
    const int displayResult = ioctl(ttyFd, KDGETMODE, &display);
    const int keyboardResult = ioctl(ttyFd, KDGKBMODE, &keyboard);
    const int modeResult = ioctl(ttyFd, VT_GETMODE, &mode);
    const int stateResult = ioctl(ttyFd, VT_GETSTATE, &state);
    // A failed display or keyboard query leaves its value at -1, and query-results tells which
    // call failed: 0,0,0,0 means that all four worked.
    rawTrace() << "[raw] " << label << " tty=" << ttyPath << " display=" << display
               << " keyboard=" << keyboard << " vt-mode=" << modeByte(mode)
               << " active=" << state.v_active << " query-results=" << displayResult << ','
               << keyboardResult << ',' << modeResult << ',' << stateResult
               << " saved=" << savedDisplayMode << ',' << savedKeyboardMode << ','
               << modeByte(savedVtMode) << '\n';
    errno = savedErrno;
}

void RawSession::Impl::traceResult(const char* label, int result) const {
    // Taken before any output, since writing to a stream can change errno.
    const int savedErrno = errno;
    if (result < 0) {
        std::cerr << "[raw] " << ttyPath << ' ' << label << " failed: " << std::strerror(savedErrno)
                  << std::endl;
    } else {
        rawTrace() << "[raw] " << ttyPath << ' ' << label << " succeeded\n";
    }
    errno = savedErrno;
}

} // namespace Tesk
