/*
 * Puts an ioctl of its own in front of the next one in symbol order, failing a single armed
 * request with EIO and passing the others on unchanged.
 */
#include "RefusedConsoleRequest.h"

#include <dlfcn.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace {

std::atomic<unsigned long> refused{0};

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction nextIoctl() {
    static const auto next = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return next;
}

} // namespace

namespace TeskTest {

void refuseNextConsoleRequest(unsigned long request) {
    refused = request;
}

} // namespace TeskTest

extern "C" int ioctl(int descriptor, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    unsigned long expected = request;
    // The exchange disarms the fault as it matches, so only one call fails even across threads.
    // Zero means nothing is armed, so request 0 must skip the comparison.
    if (request != 0 && refused.compare_exchange_strong(expected, 0)) {
        errno = EIO;
        return -1;
    }
    return nextIoctl()(descriptor, request, argument);
}
