/*
 * Starts a program with fork and execve, with pipes for its standard input and output and, when
 * asked, a preloaded library that answers commands over a socket pair. Output and command replies
 * both pass through readLine, each with its own buffer, so bytes read past one newline wait for
 * the next call. Output lines gather in lines_, which the waiting methods search before they read
 * more. These reads block with no time limit, so a wait ends only with a match or when the stream
 * ends or fails.
 */
#include "tests/support/raw/RawSeatProcess.h"

#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/wayland/ChildProcess.h"

#include <fcntl.h>
#include <link.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace TeskTest {
namespace {

// Callback of dl_iterate_phdr, called for each loaded object. The search is for a part of the
// path, so "/usr/lib/libasan.so.8" matches "/libasan.so" whatever its version; the full path goes
// into the list.
int addRuntime(dl_phdr_info* info, size_t, void* data) {
    const std::string name = info->dlpi_name ? info->dlpi_name : "";
    auto& runtimes = *static_cast<std::string*>(data);
    for (const char* runtime : {"/libasan.so", "/libtsan.so", "/libubsan.so"}) {
        if (name.find(runtime) != std::string::npos)
            runtimes.append(runtimes.empty() ? "" : ":").append(name);
    }
    // A nonzero value would end the iteration before the remaining libraries are seen.
    return 0;
}

std::vector<std::string> childEnvironment(bool standIn, int control) {
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("LD_PRELOAD=", 0) != 0 && text.rfind("TESK_RAW_SEAT_CONTROL_FD=", 0) != 0)
            variables.push_back(text);
    }
    if (standIn) {
        variables.push_back("LD_PRELOAD=" + standInPreload());
        variables.push_back("TESK_RAW_SEAT_CONTROL_FD=" + std::to_string(control));
    }
    return variables;
}

// The pointers lead into the strings of `texts`, which must outlive the result and stay unchanged.
// The closing null marks the end of the array for execve.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

} // namespace

// The sanitizer runtimes go first because AddressSanitizer refuses to start when its runtime is
// not at the head of the library list.
std::string standInPreload() {
    std::string preload;
    dl_iterate_phdr(addRuntime, &preload);
    return preload.append(preload.empty() ? "" : ":").append(TESK_RAW_SEAT_LIBRARY);
}

RawSeatProcess::RawSeatProcess(const std::string& program, const std::vector<std::string>& arguments,
                               bool standIn) {
    requireFakeConsoles();
    int input[2];
    int output[2];
    int sockets[2];
    // Close-on-exec keeps this process's ends out of the program. If the program inherited the
    // write end of its own input pipe, it would never see that input end.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 ||
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error("raw seat process: pipe or socketpair failed");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The strings and pointer arrays are built before fork, since allocating memory in the child
    // could deadlock if another thread held the allocator's lock.
    auto environment = childEnvironment(standIn, sockets[1]);
    auto argvPointers = pointers(argv);
    auto environmentPointers = pointers(environment);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(output[1], STDOUT_FILENO);
        // The socket keeps its number across execve, the one named in TESK_RAW_SEAT_CONTROL_FD, so
        // it must lose close-on-exec. The dup2 copies above never carry that flag.
        if (standIn)
            fcntl(sockets[1], F_SETFD, 0);
        execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    // While this process held the write end of the output pipe or the program's end of the socket,
    // reads here would never see the end of the stream.
    close(input[0]);
    close(output[1]);
    close(sockets[1]);
    input_ = input[1];
    output_ = output[0];
    control_ = sockets[0];
    if (pid_ < 0)
        throw std::runtime_error("raw seat process: fork failed");
}

RawSeatProcess::~RawSeatProcess() {
    closeInput();
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        reapChild(pid_, 0, status);
    }
    for (int descriptor : {output_, control_}) {
        if (descriptor >= 0)
            close(descriptor);
    }
}

// Takes one line without its newline: a buffer of "ok 1\nab" yields "ok 1" and keeps "ab". Text
// after the last newline is not returned when the stream ends.
bool RawSeatProcess::readLine(int descriptor, std::string& buffer, std::string& line) {
    for (;;) {
        const auto end = buffer.find('\n');
        if (end != std::string::npos) {
            line = buffer.substr(0, end);
            buffer.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        const ssize_t got = read(descriptor, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(got));
    }
}

std::vector<std::string> RawSeatProcess::command(const std::string& line) {
    const std::string text = line + "\n";
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE that would kill the
    // test. A partial send counts as a failure too.
    if (send(control_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("raw seat control: cannot send '" + line + "'");
    std::vector<std::string> reply;
    for (std::string answer; readLine(control_, controlBuffer_, answer);) {
        // Lines that start with "| " are data and lose that prefix; the first line without it ends
        // the reply. So "| a" then "ok 1" returns {"a", "ok 1"}, and an "error" line is returned,
        // not thrown.
        const bool data = answer.rfind("| ", 0) == 0;
        reply.push_back(data ? answer.substr(2) : answer);
        if (!data)
            return reply;
    }
    throw std::runtime_error("raw seat control: closed while answering '" + line + "'");
}

bool RawSeatProcess::waitForLine(std::string_view wanted) {
    return waitForLineMatching([&](std::string_view line) { return line == wanted; });
}

bool RawSeatProcess::waitForLineEnding(std::string_view tail) {
    return waitForLineMatching([tail](std::string_view line) { return line.ends_with(tail); });
}

bool RawSeatProcess::waitForLineMatching(const std::function<bool(std::string_view)>& matches) {
    // Earlier lines are not used up by a match, so the same wait succeeds again at once.
    for (const auto& line : lines_) {
        if (matches(line))
            return true;
    }
    for (std::string line; readLine(output_, outputBuffer_, line);) {
        lines_.push_back(line);
        if (matches(lines_.back()))
            return true;
    }
    return false;
}

void RawSeatProcess::signal(int number) {
    if (pid_ > 0)
        kill(pid_, number);
}

void RawSeatProcess::closeInput() {
    if (input_ >= 0)
        close(input_);
    input_ = -1;
}

int RawSeatProcess::finish() {
    closeInput();
    // The output is drained before the wait, because a program blocked on a full pipe could not
    // exit.
    for (std::string line; readLine(output_, outputBuffer_, line);)
        lines_.push_back(line);
    int status = -1;
    reapChild(pid_, 0, status);
    // Keeps the destructor and signal() from using a process id that is already reaped; both test
    // for a positive id, as kill(-1) would reach every process it may signal.
    pid_ = -1;
    return status;
}

} // namespace TeskTest
