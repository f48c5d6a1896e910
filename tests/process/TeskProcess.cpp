/*
 * Starts a program with its standard descriptors on pipes, hands it the whole input at once and
 * gathers both outputs in one Outcome. Waiting goes through collect, which polls the two outputs
 * together, so a child that fills one pipe is not stuck while the other is being read. finish
 * reads both to their end, reaps the child and clears the pid, which tells the destructor that
 * there is nothing left to kill.
 */
#include "TeskProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

extern char** environ;

namespace {

// Only a guard against a hanging process. On a loaded machine a step that
// hands work between the executable's threads thousands of times (a large
// tree made element by element) takes close to a minute; a failed wait and
// the end of the process still fit within a test's 300 s.
constexpr auto guardTime = std::chrono::seconds(120);

struct Pipe {
    int read = -1;
    int write = -1;
};

// Close-on-exec keeps the original ends out of the child, while the copies dup2 makes there stay
// open. Otherwise the child would hold the writing end of its own input and never see that input
// end.
Pipe makePipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    return {ends[0], ends[1]};
}

void closeDescriptor(int& descriptor) {
    if (descriptor >= 0) {
        close(descriptor);
        descriptor = -1;
    }
}

// SIGTERM, number 15, gives 143, as a shell reports it.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// The child starts with default signal handling, whatever the runner ignores.
void prepareAttributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    sigset_t empty;
    sigemptyset(&empty);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Signals blocked in the runner would otherwise stay blocked in the child.
    posix_spawnattr_setsigmask(&attributes, &empty);
    // Without these flags posix_spawn ignores both sets.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

} // namespace

TeskProcess::TeskProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& input, const std::vector<int>& closedDescriptors) {
    Pipe in = makePipe();
    Pipe out = makePipe();
    Pipe err = makePipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [from, to] :
         {std::pair{in.read, STDIN_FILENO}, std::pair{out.write, STDOUT_FILENO},
          std::pair{err.write, STDERR_FILENO}}) {
        // With its descriptor closed the child has no end of that pipe, so for an output the
        // parent reads the end at once.
        if (std::find(closedDescriptors.begin(), closedDescriptors.end(), to) ==
            closedDescriptors.end()) {
            posix_spawn_file_actions_adddup2(&actions, from, to);
        } else {
            posix_spawn_file_actions_addclose(&actions, to);
        }
    }
    posix_spawnattr_t attributes;
    prepareAttributes(attributes);

    // posix_spawn takes pointers to non-const text but does not write through them; the list must
    // end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the parent kept a writing end open, reading the outputs would never reach their end.
    close(in.read);
    close(out.write);
    close(err.write);
    outputDescriptor = out.read;
    errorDescriptor = err.read;
    if (spawned != 0) {
        close(in.write);
        throw std::runtime_error("cannot start " + program);
    }
    // Small inputs fit into the pipe, so this never waits for the child.
    if (!input.empty() && write(in.write, input.data(), input.size()) < 0) {
        close(in.write);
        throw std::runtime_error("cannot write standard input");
    }
    // Closing the last writing end is what shows the child the end of its input.
    close(in.write);
}

TeskProcess::~TeskProcess() {
    // Holds when finish was not called, as after a failed assertion; waiting after the kill leaves
    // no zombie.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    closeDescriptor(outputDescriptor);
    closeDescriptor(errorDescriptor);
}

bool TeskProcess::waitForOutput(std::string_view text) {
    collect([&] { return outcome.output.find(text) != std::string::npos; });
    // collect also returns true when both outputs closed without the text, so the text is looked
    // for again.
    return outcome.output.find(text) != std::string::npos;
}

std::vector<std::string> TeskProcess::threadNames() const {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    // With the error code, a task directory that cannot be opened gives an empty list instead of
    // an exception.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) {
            names.push_back(name);
        }
    }
    return names;
}

void TeskProcess::sendSignal(int number) {
    kill(pid, number);
}

TeskProcess::Outcome TeskProcess::finish() {
    // A condition that never holds makes collect read until both outputs close or the guard time
    // runs out.
    if (!collect([] { return false; })) {
        kill(pid, SIGKILL);
        outcome.killed = true;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A reaped number may be given to another process, so it must not be signalled again.
    pid = -1;
    outcome.exitCode = exitCodeOf(status);
    return outcome;
}

bool TeskProcess::collect(const std::function<bool()>& done) {
    // Set once, so the guard bounds the whole wait and not each poll.
    const auto deadline = std::chrono::steady_clock::now() + guardTime;
    while (!done() && (outputDescriptor >= 0 || errorDescriptor >= 0)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // poll skips negative descriptors and reports nothing for them, so a closed output drops
        // out by itself.
        pollfd entries[2] = {{outputDescriptor, POLLIN, 0}, {errorDescriptor, POLLIN, 0}};
        if (poll(entries, 2, static_cast<int>(left.count())) < 0) {
            continue;
        }
        // Any event counts, not just POLLIN: a hang-up without data must also lead to the read
        // that closes the descriptor.
        if (entries[0].revents != 0) {
            readSome(outputDescriptor, outcome.output);
        }
        if (entries[1].revents != 0) {
            readSome(errorDescriptor, outcome.errors);
        }
    }
    return true;
}

// Closes the descriptor at the end of the output.
void TeskProcess::readSome(int& descriptor, std::string& into) {
    char buffer[4096];
    const ssize_t got = read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        closeDescriptor(descriptor);
    }
}
