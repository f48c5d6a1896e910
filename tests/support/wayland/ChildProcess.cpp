/*
 * Starts helper programs with fork and exec, reads their output through pipes and reaps them. The
 * descriptors are close-on-exec, so a program keeps just the ends duplicated onto its standard
 * streams. A caller of spawnWithOutputPipe owns the returned descriptors and has to reap the pid;
 * runProgram does both itself.
 */
#include "tests/support/wayland/ChildProcess.h"

#include "tests/support/wayland/ProcessHandle.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace TeskTest {
namespace {

[[noreturn]] void execOrExit(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stream flushing that the
    // forked copy inherited from the test.
    _exit(127);
}

void closeBoth(int fds[2]) {
    for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0)
            close(fds[i]);
    }
}

int waitForExit(int pid) {
    int status = -1;
    reapChild(pid, 0, status);
    return status;
}

} // namespace

bool reapChild(int pid, int options, int& status) {
    int waitStatus = 0;
    pid_t reaped = 0;
    do {
        reaped = waitpid(pid, &waitStatus, options);
    } while (reaped < 0 && errno == EINTR);
    // With WNOHANG a child that is still running gives 0, which ends here as false with status
    // untouched, as an error does.
    if (reaped != pid)
        return false;
    status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return true;
}

int spawnWithOutputPipe(const std::vector<std::string>& argv, int& readFd, int* inputFd) {
    int output[2];
    int input[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (inputFd && pipe2(input, O_CLOEXEC) != 0) {
        closeBoth(output);
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        closeBoth(output);
        closeBoth(input);
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        if (inputFd) {
            dup2(input[0], STDIN_FILENO);
            setpgid(0, 0);
        }
        execOrExit(argv);
    }
    // Set on both sides so that no stop can come before the group exists.
    if (inputFd)
        setpgid(pid, pid);
    // While this process held a write end, reads would never reach the end of the output, even
    // after the program exits.
    close(output[1]);
    readFd = output[0];
    if (inputFd) {
        close(input[0]);
        *inputFd = input[1];
    }
    return pid;
}

bool readLine(int fd, std::string& line) {
    line.clear();
    for (;;) {
        char c = 0;
        // One byte at a time, so that nothing after the newline is taken from the next reader of
        // fd.
        const ssize_t got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        // An unfinished last line also gives false: for "abc" without a newline, line holds "abc".
        if (got <= 0)
            return false;
        if (c == '\n')
            return true;
        line.push_back(c);
    }
}

ProcessOutput runProgram(const std::vector<std::string>& argv) {
    int readFd = -1;
    const int pid = spawnWithOutputPipe(argv, readFd);
    ProcessOutput result;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(readFd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        result.out.append(buffer, static_cast<size_t>(got));
    }
    close(readFd);
    // Waiting comes after draining the pipe; a program that fills it would otherwise block and
    // never exit.
    result.status = waitForExit(pid);
    return result;
}

void stopChild(int pid, int graceMs) {
    // kill() treats 0 as the caller's own group and -1 as nearly every process, so such values
    // must not get through.
    if (pid <= 0)
        return;
    const ProcessHandle child(pid);
    kill(pid, SIGTERM);
    if (!child.endsWithin(std::chrono::milliseconds(graceMs))) {
        // The whole group: a supervisor killed this way cannot stop its own children.
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
    }
    waitForExit(pid);
}

} // namespace TeskTest
