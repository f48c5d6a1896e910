#pragma once

#include <sys/types.h>

#include <chrono>

namespace TeskTest {

// A process held by a pidfd, which keeps naming that process even after it
// has been reaped and its pid given to another. Waits on it are woken by its
// end rather than polled for.
class ProcessHandle {
public:
    ProcessHandle() = default;
    // A process that is already gone gives a handle that has ended.
    explicit ProcessHandle(pid_t pid);
    ~ProcessHandle();
    ProcessHandle(ProcessHandle&& other) noexcept;
    ProcessHandle& operator=(ProcessHandle&& other) noexcept;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;

    // True when the process has ended (a zombie counts) within the limit.
    bool endsWithin(std::chrono::milliseconds limit) const;
    void signal(int number) const;
    // Ends the process (SIGKILL after the grace) and reaps it when it is this
    // process's child; one that another process is the parent of is left to it.
    void killAndReap(std::chrono::milliseconds grace);

private:
    void release();

    int pidfd_ = -1;
};

} // namespace TeskTest
