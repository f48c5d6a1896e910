/*
 * Takes over the active VT, turns its signals into requests a poll loop can pick up, and gives the
 * VT back. setUp finds and opens the VT, saves its modes and only then changes them. The signal
 * handler shares the file-level flags and pipe end with take, which reads and clears the flags.
 * restore puts the saved modes back, and the destructor calls it before closing the descriptors.
 */
#include "CheckConsole.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

// A handler gets nothing but the signal number, so the pipe end has to be global; -1 means there
// is nothing to write to.
std::atomic<int> signalPipe{-1};
volatile sig_atomic_t pendingRelease = 0;
volatile sig_atomic_t pendingAcquire = 0;
volatile sig_atomic_t pendingQuit = 0;

void consoleSignal(int number) {
    // write may change errno while the interrupted code has yet to read its own.
    const int savedErrno = errno;
    if (number == SIGUSR1)
        pendingRelease = 1;
    else if (number == SIGUSR2)
        pendingAcquire = 1;
    else
        pendingQuit = 1;
    // The value means nothing: the flags tell the requests apart and the byte only wakes the poll.
    // The pipe is non-blocking, so a full one cannot hang the handler.
    const char byte = 1;
    if (signalPipe >= 0)
        [[maybe_unused]] const auto written = write(signalPipe, &byte, 1);
    errno = savedErrno;
}

constexpr const char* noConsole = "Raw mode needs access to an active Linux VT; use --raw-tty /dev/ttyN";

} // namespace

CheckConsole::~CheckConsole() {
    restore();
    for (int descriptor : {pipeWrite_, pipeRead_, tty_}) {
        if (descriptor >= 0)
            close(descriptor);
    }
}

bool CheckConsole::setUp(std::string& error) {
    const int current = open("/dev/tty0", O_RDWR | O_CLOEXEC);
    vt_stat state{};
    if (current < 0 || ioctl(current, VT_GETSTATE, &state) != 0) {
        if (current >= 0)
            close(current);
        error = noConsole;
        return false;
    }
    close(current);
    // With VT 3 in front, v_active is 3 and the path becomes /dev/tty3.
    path_ = "/dev/tty" + std::to_string(state.v_active);
    tty_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_ < 0) {
        error = "Could not open raw VT " + path_ + ": " + std::strerror(errno);
        return false;
    }
    return saveModes(error) && takeOver(error);
}

bool CheckConsole::saveModes(std::string& error) {
    const bool saved = ioctl(tty_, VT_GETMODE, &savedMode_) == 0 &&
                       ioctl(tty_, KDGETMODE, &savedDisplay_) == 0 &&
                       ioctl(tty_, KDGKBMODE, &savedKeyboard_) == 0;
    if (!saved) {
        error = "Could not save Linux VT state";
        return false;
    }
    struct stat status {};
    vt_stat state{};
    // The minor number of a VT device is the VT's number, so /dev/tty3 passes only while VT 3 is
    // active.
    if (fstat(tty_, &status) != 0 || ioctl(tty_, VT_GETSTATE, &state) != 0 ||
        !S_ISCHR(status.st_mode) || minor(status.st_rdev) != state.v_active) {
        error = "Raw mode must start on the selected active VT";
        return false;
    }
    return true;
}

bool CheckConsole::takeOver(std::string& error) {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = "Could not create VT notification pipe";
        return false;
    }
    pipeRead_ = ends[0];
    pipeWrite_ = ends[1];
    struct sigaction action {};
    action.sa_handler = consoleSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGUSR1, SIGUSR2, SIGINT, SIGTERM})
        sigaction(number, &action, nullptr);
    // Set before the modes change, so that restore also undoes a takeover that fails halfway.
    setUp_ = true;
    signalPipe = pipeWrite_;
    vt_mode mode{};
    // In this mode the kernel asks with relsig before it switches away and waits for the
    // VT_RELDISP answer.
    mode.mode = VT_PROCESS;
    mode.relsig = SIGUSR1;
    mode.acqsig = SIGUSR2;
    if (ioctl(tty_, VT_SETMODE, &mode) != 0 || ioctl(tty_, KDSETMODE, KD_GRAPHICS) != 0 ||
        ioctl(tty_, KDSKBMODE, K_OFF) != 0) {
        error = "Could not acquire Linux VT control";
        return false;
    }
    return true;
}

void CheckConsole::restore() {
    // Makes the destructor's call harmless after an explicit restore.
    if (!setUp_)
        return;
    setUp_ = false;
    signalPipe = -1;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (int number : {SIGUSR1, SIGUSR2, SIGINT, SIGTERM})
        sigaction(number, &action, nullptr);
    ioctl(tty_, VT_SETMODE, &savedMode_);
    ioctl(tty_, KDSKBMODE, savedKeyboard_);
    ioctl(tty_, KDSETMODE, savedDisplay_);
}

CheckConsole::Requests CheckConsole::take() {
    char buffer[64];
    // Drained before the flags are read: a signal that lands after the drain leaves its byte and
    // wakes the next poll. Several signals of one kind become one request.
    while (pipeRead_ >= 0 && read(pipeRead_, buffer, sizeof buffer) > 0) {
    }
    Requests requests;
    requests.quit = pendingQuit != 0;
    requests.release = pendingRelease != 0;
    requests.acquire = pendingAcquire != 0;
    pendingQuit = 0;
    pendingRelease = 0;
    pendingAcquire = 0;
    return requests;
}

int CheckConsole::releaseDisplay(unsigned long value) const {
    return ioctl(tty_, VT_RELDISP, value);
}
