#include "app/main/MainLoopWake.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

void MainLoopWake::wake() const {
    const uint64_t one = 1;
    while (write(eventDescriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void MainLoopWake::drain() const {
    uint64_t count = 0;
    while (read(eventDescriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

} // namespace Tesk
