#include "app/Console.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <iostream>
#include <mutex>
#include <utility>

namespace {

constexpr int inputWaitMs = 100;
constexpr std::chrono::milliseconds idlePause(100);
constexpr std::size_t readChunkSize = 4096;

// Written from the signal handler, so it must be a lock-free atomic.
std::atomic<int> g_sigint_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

// The reader thread calls a copy of it after SIGINT; the lock only orders the
// installing and emptying threads against that copy.
std::mutex terminateFunctionMutex;
std::function<void()> applicationTerminateFunction;

void CtrlHandler(int) {
    g_sigint_received.store(1);
}

void installTerminateFunction(std::function<void()> terminate) {
    std::lock_guard lock(terminateFunctionMutex);
    applicationTerminateFunction = std::move(terminate);
}

std::function<void()> copyTerminateFunction() {
    std::lock_guard lock(terminateFunctionMutex);
    return applicationTerminateFunction;
}

bool isTransientReadError(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

Console::Console(std::function<void()> terminate, std::function<void()> onLine, int inputDescriptor)
    : onLine(std::move(onLine))
    , inputDescriptor(inputDescriptor) {
    installTerminateFunction(std::move(terminate));
    // A signal that an earlier console left unanswered is not a request to this one.
    g_sigint_received.store(0);
    struct sigaction action {};
    action.sa_handler = CtrlHandler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the reader's wait returns early on SIGINT.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previousInterruptAction);
    inputThread = std::thread([this] { inputLoop(); });
}

Console::~Console() {
    terminate();
    // Put back the previous disposition rather than leave a handler whose flag
    // nobody watches any more, which would swallow every later Ctrl-C.
    sigaction(SIGINT, &previousInterruptAction, nullptr);
    installTerminateFunction({});
}

void Console::terminate() {
    running = false;
    if (inputThread.joinable()) {
        inputThread.join();
    }
}

std::optional<std::string> Console::listenRaw() {
    auto line = lines.tryPop();
    if (!line || line->empty()) {
        return std::nullopt;
    }
    return line;
}

void Console::command(const std::string& name, Command callable) {
    commands.insert_or_assign(name, std::move(callable));
}

std::vector<std::string> Console::split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> pieces;
    std::size_t start = text.find_first_not_of(delimiters);
    while (start != std::string_view::npos) {
        const std::size_t end = text.find_first_of(delimiters, start);
        pieces.emplace_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

void Console::listen() {
    while (auto line = lines.tryPop()) {
        dispatch(*line);
    }
}

void Console::dispatch(const std::string& line) {
    const auto pieces = split(line, " ");
    if (pieces.empty()) {
        return;
    }
    const auto found = commands.find(pieces.front());
    if (found == commands.end()) {
        std::cout << "Unknown Command" << std::endl;
        return;
    }
    found->second(pieces);
}

void Console::inputLoop() {
    bool inputOpen = true;
    while (running) {
        answerInterrupt();
        if (inputOpen && readingEnabled) {
            inputOpen = readWhenReady();
        } else {
            // sleep_for resumes after a signal with the time left.
            std::this_thread::sleep_for(idlePause);
        }
    }
}

void Console::answerInterrupt() {
    if (g_sigint_received.exchange(0) == 0) {
        return;
    }
    if (const auto terminateFunction = copyTerminateFunction()) {
        terminateFunction();
    }
}

// Returns whether input stays open.
bool Console::readWhenReady() {
    const Readiness readiness = waitForInput();
    if (readiness == Readiness::Readable) {
        return takeInput();
    }
    return readiness == Readiness::Idle;
}

Console::Readiness Console::waitForInput() const {
    // poll rather than select: select cannot watch descriptors at or above FD_SETSIZE.
    pollfd watched{inputDescriptor, POLLIN, 0};
    const int result = poll(&watched, 1, inputWaitMs);
    if (result < 0) {
        return errno == EINTR ? Readiness::Idle : Readiness::Closed;
    }
    if (result == 0) {
        return Readiness::Idle;
    }
    return (watched.revents & POLLNVAL) != 0 ? Readiness::Closed : Readiness::Readable;
}

// Returns whether input stays open. Complete lines are queued at once; a
// partial line waits in pendingInput, so the thread never blocks on it.
bool Console::takeInput() {
    std::array<char, readChunkSize> chunk;
    // poll said readable, so a plain read does not block. The descriptor's
    // flags are left alone: its open file description may be shared with
    // standard output (a terminal), whose writes would then fail.
    const ssize_t count = read(inputDescriptor, chunk.data(), chunk.size());
    if (count > 0) {
        pendingInput.append(chunk.data(), static_cast<std::size_t>(count));
        queueCompleteLines();
        return true;
    }
    if (count < 0 && isTransientReadError(errno)) {
        return true;
    }
    // End of input or a failure: a last line without a newline still counts.
    if (!pendingInput.empty()) {
        queueLine(std::exchange(pendingInput, {}));
    }
    return false;
}

void Console::queueCompleteLines() {
    std::size_t start = 0;
    for (std::size_t end = pendingInput.find('\n'); end != std::string::npos;
         end = pendingInput.find('\n', start)) {
        queueLine(pendingInput.substr(start, end - start));
        start = end + 1;
    }
    pendingInput.erase(0, start);
}

void Console::queueLine(std::string line) {
    lines.push(std::move(line));
    if (onLine) {
        onLine();
    }
}
