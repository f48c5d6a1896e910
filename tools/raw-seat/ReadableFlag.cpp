/*
 * Keeps an eventfd's counter above zero while the flag is raised; one read takes it back to zero,
 * however many raises came before.
 */
#include "tools/raw-seat/ReadableFlag.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace TeskRawSeat {

ReadableFlag::ReadableFlag() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (descriptor_ < 0)
        throw std::runtime_error("raw seat: eventfd failed");
}

ReadableFlag::~ReadableFlag() {
    close(descriptor_);
}

void ReadableFlag::raise() {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = write(descriptor_, &one, sizeof one);
}

void ReadableFlag::lower() {
    uint64_t count = 0;
    // The descriptor is nonblocking, so lowering a flag that isn't raised returns at once.
    [[maybe_unused]] const auto got = read(descriptor_, &count, sizeof count);
}

} // namespace TeskRawSeat
