#include "app/main/MainLoopWake.h"

#include "app/SpinWait.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace Tesk {

MainLoopWake::MainLoopWake()
    : eventDescriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (eventDescriptor < 0) {
        throw std::runtime_error("Could not create main-loop wake event");
    }
}

MainLoopWake::~MainLoopWake() {
    close(eventDescriptor);
}

// The request is counted before the sleep flag is read, and the loop sets the
// flag before it reads the count: so either the loop sees the request before
// it blocks, or this sees the flag and writes. Both sides are sequentially
// consistent for that reason.
void MainLoopWake::wake() {
    wakeRequests.fetch_add(1);
    if (!asleep.load() || !asleep.exchange(false)) {
        return;
    }
    const uint64_t one = 1;
    while (write(eventDescriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool MainLoopWake::prepareSleep(std::chrono::nanoseconds spinFirst) {
    if (Vorel::SpinWait::until([this] { return wakeRequests.load() != seenRequests; }, spinFirst)) {
        return false;
    }
    asleep.store(true);
    return wakeRequests.load() == seenRequests;
}

// A write may still land after this read (its writer saw the flag just before
// the wait ended); the next wait then returns at once and this empties it.
void MainLoopWake::finishSleep() {
    asleep.store(false);
    uint64_t count = 0;
    while (read(eventDescriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
    seenRequests = wakeRequests.load();
}

} // namespace Tesk
