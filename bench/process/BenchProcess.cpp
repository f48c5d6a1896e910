/*
 * Runs a child program on two pipes, hands out its output line by line and collects its exit
 * status. The constructor spawns the child and keeps the parent's pipe ends. waitForLine fills
 * `pending` from the output pipe and takeLine cuts whole lines off it, so text left after a match
 * serves the next call. wait sets `reaped`, which tells the destructor that no child is left to
 * interrupt.
 */
#include "BenchProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace {

std::pair<int, int> openPipe() {
    int ends[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes on its
    // standard input and output lack the flag and survive.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    return {ends[0], ends[1]};
}

} // namespace

BenchProcess::BenchProcess(const std::string& program, const std::vector<std::string>& arguments) {
    const auto [inputRead, inputWriteEnd] = openPipe();
    const auto [outputReadEnd, outputWrite] = openPipe();
    inputWrite = inputWriteEnd;
    outputRead = outputReadEnd;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputRead, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite, STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int failed =
        posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(inputRead);
    // With this copy left open, the read in waitForLine would never see the end of the output.
    close(outputWrite);
    if (failed != 0) {
        throw std::system_error(failed, std::generic_category(), "starting " + program);
    }
}

BenchProcess::~BenchProcess() {
    if (!reaped) {
        interruptAndWait();
    }
    close(inputWrite);
    close(outputRead);
}

std::optional<std::string> BenchProcess::waitForLine(std::string_view text,
                                                     std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Buffered lines come before the clock, so one already read is found even with a zero
        // limit. Lines without `text` are dropped for later calls too.
        while (auto line = takeLine()) {
            if (line->find(text) != std::string::npos) {
                return line;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd output{outputRead, POLLIN, 0};
        if (poll(&output, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = read(outputRead, buffer, sizeof buffer);
        if (count == 0) {
            return std::nullopt;
        }
        if (count > 0) {
            pending.append(buffer, static_cast<size_t>(count));
        }
    }
}

std::optional<std::string> BenchProcess::takeLine() {
    const size_t end = pending.find('\n');
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = pending.substr(0, end);
    // Takes the newline as well: "ab\ncd" yields "ab" and leaves "cd".
    pending.erase(0, end + 1);
    return line;
}

int BenchProcess::interruptAndWait() {
    kill(child, SIGINT);
    return wait();
}

int BenchProcess::wait() {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    reaped = true;
    // An end by signal maps as in shells: SIGINT (2) gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
