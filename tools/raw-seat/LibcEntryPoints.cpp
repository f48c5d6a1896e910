// ioctl and fstat in front of libc's: fake consoles (regular files
// /dev/tty0 to /dev/tty12) answer the console requests and report
// themselves as the character devices they stand for; every other
// descriptor goes to libc unchanged, except console requests on a real
// console, which are refused: the stand-in never lets a test reach one.

#include "tools/raw-seat/DescriptorFile.h"
#include "tools/raw-seat/EntryPointExport.h"
#include "tools/raw-seat/RealLibc.h"
#include "tools/raw-seat/Seat.h"

#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdarg>

namespace {

constexpr unsigned consoleMajor = 4;

constexpr unsigned terminalMajor = 5; // /dev/tty and /dev/console

bool consoleRequest(unsigned long request) {
    return (request >= VT_OPENQRY && request <= VT_SETACTIVATE) ||
           request == KDSETMODE || request == KDGETMODE || request == KDGKBMODE ||
           request == KDSKBMODE;
}

bool realConsole(int descriptor) {
    struct stat status {};
    if (TeskRawSeat::realFstat(descriptor, &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    const unsigned deviceMajor = major(status.st_rdev);
    return deviceMajor == consoleMajor || (deviceMajor == terminalMajor && minor(status.st_rdev) <= 1);
}

template <typename Status>
void asConsole(Status& status, int number) {
    status.st_mode = (status.st_mode & ~S_IFMT) | S_IFCHR;
    status.st_rdev = makedev(consoleMajor, static_cast<unsigned>(number));
    status.st_size = 0;
}

} // namespace

extern "C" {

TESK_RAW_SEAT_EXPORT int ioctl(int descriptor, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    const auto console = TeskRawSeat::fakeConsoleNumber(descriptor);
    if (!console) {
        if (consoleRequest(request) && realConsole(descriptor)) {
            errno = EPERM;
            return -1;
        }
        return TeskRawSeat::realIoctl(descriptor, request, argument);
    }
    auto& seat = TeskRawSeat::Seat::instance();
    const std::lock_guard lock(seat.mutex());
    const int result = seat.terminals().request(*console, request, argument, seat.log());
    if (result < 0) {
        errno = -result;
        return -1;
    }
    return result;
}

TESK_RAW_SEAT_EXPORT int fstat(int descriptor, struct stat* status) noexcept {
    const int result = TeskRawSeat::realFstat(descriptor, status);
    if (result == 0 && S_ISREG(status->st_mode)) {
        if (const auto console = TeskRawSeat::fakeConsoleNumber(descriptor))
            asConsole(*status, *console);
    }
    return result;
}

TESK_RAW_SEAT_EXPORT int fstat64(int descriptor, struct stat64* status) noexcept {
    const int result = TeskRawSeat::realFstat64(descriptor, status);
    if (result == 0 && S_ISREG(status->st_mode)) {
        if (const auto console = TeskRawSeat::fakeConsoleNumber(descriptor))
            asConsole(*status, *console);
    }
    return result;
}

} // extern "C"
