/*
 * Takes over a Linux virtual terminal so that the session can draw and read input itself.
 * Impl::setupVt runs the steps in a fixed order: find and open the VT, save its modes, check that
 * it is the active one, create the notification pipe, install the signal handlers and only then
 * change the modes. The saved modes and the flags beside them are what restoreVt later works from.
 */
#include "platform/raw/RawSessionImpl.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace Tesk {

namespace {

constexpr const char* noActiveVt =
    "Raw mode needs access to an active Linux VT; use --raw-tty /dev/ttyN";

// The active VT's number, through a descriptor of any VT; none on failure.
std::optional<int> activeVtNumber(int descriptor) {
    vt_stat state{};
    if (ioctl(descriptor, VT_GETSTATE, &state) < 0) {
        return std::nullopt;
    }
    return state.v_active;
}

// Closes the descriptor held before, so a repeated setup attempt does not leak it; a negative
// value means none is held.
void replaceDescriptor(int& stored, int descriptor) {
    if (stored >= 0) {
        close(stored);
    }
    stored = descriptor;
}

} // namespace

bool RawSession::Impl::setupVt(std::string& error) {
    if (vtSetUp) {
        return true;
    }
    if (RawVtSignals::owned()) {
        error = "Another raw session owns VT signals";
        return false;
    }
    // A path given by the caller skips the lookup of the active VT.
    if ((ttyPath.empty() && !openActiveVt(error)) || !openTty(error) || !saveVtState(error)) {
        return false;
    }
    if (!onActiveVt()) {
        error = "Raw mode must start on the selected active VT";
        return false;
    }
    traceVt("before-acquire");
    if (!createPipe(error)) {
        return false;
    }
    // The handlers must be in place before takeVtControl asks the kernel to send SIGUSR1 and
    // SIGUSR2, whose default action ends the process.
    RawVtSignals::install(savedActions);
    // Set before control is taken, so the destructor restores the VT even when takeVtControl fails
    // halfway.
    vtSetUp = true;
    RawVtSignals::own(pipeWrite);
    if (!takeVtControl(error)) {
        return false;
    }
    vtActive = true;
    traceVt("acquired");
    return true;
}

bool RawSession::Impl::openActiveVt(std::string& error) {
    // /dev/tty0 stands for whichever VT is in front; if that is number 3, ttyPath becomes
    // /dev/tty3.
    const int console = open("/dev/tty0", O_RDWR | O_CLOEXEC);
    const std::optional<int> active = console >= 0 ? activeVtNumber(console) : std::nullopt;
    if (console >= 0) {
        close(console);
    }
    if (!active) {
        error = noActiveVt;
        return false;
    }
    ttyPath = "/dev/tty" + std::to_string(*active);
    return true;
}

bool RawSession::Impl::openTty(std::string& error) {
    // O_NOCTTY keeps the VT from becoming the process's controlling terminal.
    const int descriptor = open(ttyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        error = std::string("Could not open raw VT ")
                    .append(ttyPath)
                    .append(": ")
                    .append(std::strerror(errno));
        return false;
    }
    replaceDescriptor(ttyFd, descriptor);
    return true;
}

bool RawSession::Impl::saveVtState(std::string& error) {
    // Each query has its own flag because restoreVt puts back the modes one by one.
    vtModeSaved = ioctl(ttyFd, VT_GETMODE, &savedVtMode) == 0;
    displayModeSaved = ioctl(ttyFd, KDGETMODE, &savedDisplayMode) == 0;
    keyboardModeSaved = ioctl(ttyFd, KDGKBMODE, &savedKeyboardMode) == 0;
    if (!(vtModeSaved && displayModeSaved && keyboardModeSaved)) {
        error = "Could not save Linux VT state";
        return false;
    }
    return true;
}

bool RawSession::Impl::onActiveVt() const {
    struct stat status {};
    if (fstat(ttyFd, &status) != 0) {
        return false;
    }
    const std::optional<int> active = activeVtNumber(ttyFd);
    // The minor device number of /dev/ttyN is N, so the opened device itself is compared, not the
    // text of its path.
    return active && static_cast<int>(minor(status.st_rdev)) == *active;
}

bool RawSession::Impl::createPipe(std::string& error) {
    int ends[2] = {-1, -1};
    // Non-blocking, so that a write from the signal handler cannot hang on a full pipe.
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "Could not create VT notification pipe";
        return false;
    }
    replaceDescriptor(pipeRead, ends[0]);
    replaceDescriptor(pipeWrite, ends[1]);
    return true;
}

bool RawSession::Impl::takeVtControl(std::string& error) {
    vt_mode mode{};
    // In this mode the kernel asks with relsig before switching away and tells with acqsig when
    // the VT is back. KD_GRAPHICS then stops the console from drawing text, and K_OFF keeps key
    // presses from reaching the terminal.
    mode.mode = VT_PROCESS;
    mode.waitv = 0;
    mode.relsig = SIGUSR1;
    mode.acqsig = SIGUSR2;
    mode.frsig = 0;
    if (ioctl(ttyFd, VT_SETMODE, &mode) < 0 || ioctl(ttyFd, KDSETMODE, KD_GRAPHICS) < 0 ||
        ioctl(ttyFd, KDSKBMODE, K_OFF) < 0) {
        error = "Could not acquire Linux VT control";
        return false;
    }
    return true;
}

} // namespace Tesk
