#include "tests/support/wayland/ProcessHandle.h"

#include "tests/support/wayland/ReadableBy.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

namespace TeskTest {
namespace {

// By system call: this C library's header declares its wrappers without C
// linkage, so C++ cannot link them.
int openPidfd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

void sendSignal(int pidfd, int number) {
    syscall(SYS_pidfd_send_signal, pidfd, number, nullptr, 0);
}

} // namespace

ProcessHandle::ProcessHandle(pid_t pid)
    : pidfd_(openPidfd(pid)) {
    if (pidfd_ < 0 && errno != ESRCH)
        throw std::system_error(errno, std::generic_category(), "pidfd_open");
}

ProcessHandle::~ProcessHandle() {
    release();
}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : pidfd_(std::exchange(other.pidfd_, -1)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) {
        release();
        pidfd_ = std::exchange(other.pidfd_, -1);
    }
    return *this;
}

void ProcessHandle::release() {
    if (pidfd_ >= 0)
        close(pidfd_);
    pidfd_ = -1;
}

bool ProcessHandle::endsWithin(std::chrono::milliseconds limit) const {
    return pidfd_ < 0 || readableBy(pidfd_, std::chrono::steady_clock::now() + limit);
}

void ProcessHandle::signal(int number) const {
    if (pidfd_ >= 0)
        sendSignal(pidfd_, number);
}

void ProcessHandle::killAndReap(std::chrono::milliseconds grace) {
    if (!endsWithin(grace))
        signal(SIGKILL);
    // Blocks until it ends when it is this process's child; fails at once
    // (ECHILD) when it is not.
    if (pidfd_ >= 0) {
        siginfo_t info{};
        while (waitid(P_PIDFD, static_cast<id_t>(pidfd_), &info, WEXITED) < 0 && errno == EINTR) {
        }
    }
    release();
}

} // namespace TeskTest
