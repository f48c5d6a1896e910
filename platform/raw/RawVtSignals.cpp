/*
 * Records VT and quit signals for the session's loop to pick up. The handler only sets a flag and
 * writes one byte to the owner's pipe; the session takes the flags later, outside signal context.
 */
#include "platform/raw/RawVtSignals.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace Tesk {

std::atomic<int> RawVtSignals::signalFd{-1};
std::atomic<int> RawVtSignals::pendingRelease{0};
std::atomic<int> RawVtSignals::pendingAcquire{0};
std::atomic<int> RawVtSignals::pendingQuit{0};

void RawVtSignals::handler(int number) {
    // The signal may land between a failed call and the reading of its errno.
    const int savedErrno = errno;
    if (number == SIGUSR1) {
        pendingRelease.store(1);
    } else if (number == SIGUSR2) {
        pendingAcquire.store(1);
    } else {
        pendingQuit.store(1);
    }
    // The flag is set before the byte goes out, so a woken reader finds it. A failed write is
    // ignored, as the flag stays set.
    const int descriptor = signalFd.load();
    if (descriptor != -1) {
        const unsigned char one = 1;
        [[maybe_unused]] const ssize_t written = write(descriptor, &one, 1);
    }
    errno = savedErrno;
}

void RawVtSignals::install(SavedActions& saved) {
    // Cleared before the handlers go in, so a signal arriving during installation is kept.
    pendingAcquire.store(0);
    pendingRelease.store(0);
    pendingQuit.store(0);
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (std::size_t index = 0; index < handled.size(); ++index) {
        sigaction(handled[index], &action, &saved[index]);
    }
}

void RawVtSignals::restore(const SavedActions& saved) {
    for (std::size_t index = 0; index < handled.size(); ++index) {
        sigaction(handled[index], &saved[index], nullptr);
    }
}

} // namespace Tesk
