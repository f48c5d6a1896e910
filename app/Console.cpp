#include "app/Console.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace {

constexpr std::size_t readChunkSize = 4096;

// Written from the signal handler, so it must be a lock-free atomic.
std::atomic<int> g_sigint_received{0};
static_assert(std::atomic<int>::is_always_lock_free);
// The reader's wake event, also written from the signal handler. It lives as
// long as the process: a handler running on another thread may still write it
// while a console goes away.
std::atomic<int> g_wakeDescriptor{-1};

// The reader thread calls a copy of it after SIGINT; the lock only orders the
// installing and emptying threads against that copy.
std::mutex terminateFunctionMutex;
std::function<void()> applicationTerminateFunction;

// Async-signal-safe. A saturated counter still wakes the reader, so every
// failure but EINTR is ignored.
void writeWake(int descriptor) {
    const uint64_t one = 1;
    while (write(descriptor, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CtrlHandler(int) {
    const int savedErrno = errno;
    g_sigint_received.store(1);
    if (const int descriptor = g_wakeDescriptor.load(); descriptor >= 0) {
        writeWake(descriptor);
    }
    errno = savedErrno;
}

int processWakeDescriptor() {
    static const int descriptor = [] {
        const int created = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (created < 0) {
            throw std::runtime_error("Could not create console wake event");
        }
        g_wakeDescriptor.store(created);
        return created;
    }();
    return descriptor;
}

void drainWake(int descriptor) {
    uint64_t count = 0;
    while (read(descriptor, &count, sizeof count) < 0 && errno == EINTR) {
    }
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
    , inputDescriptor(inputDescriptor)
    , wakeDescriptor(processWakeDescriptor()) {
    installTerminateFunction(std::move(terminate));
    // A signal or a wake that an earlier console left unanswered is not a
    // request to this one.
    g_sigint_received.store(0);
    drainWake(wakeDescriptor);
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
    writeWake(wakeDescriptor);
    if (inputThread.joinable()) {
        inputThread.join();
    }
}

void Console::setReadingEnabled(bool enabled) {
    // The main loop sets it on every pass; only a change needs the reader.
    if (readingAllowed.exchange(enabled) != enabled) {
        writeWake(wakeDescriptor);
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

// Sleeps in one wait until input, a wake (SIGINT, terminate, a change of
// readingEnabled) or both; nothing wakes it otherwise.
void Console::inputLoop() {
    bool inputOpen = true;
    while (running) {
        answerInterrupt();
        const Readiness readiness = waitForWork(inputOpen && readingAllowed);
        if (readiness == Readiness::Readable) {
            inputOpen = takeInput();
        } else if (readiness == Readiness::Closed) {
            inputOpen = false;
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

Console::Readiness Console::waitForWork(bool watchInput) const {
    // poll rather than select: select cannot watch descriptors at or above FD_SETSIZE.
    std::array<pollfd, 2> watched{{{wakeDescriptor, POLLIN, 0}, {inputDescriptor, POLLIN, 0}}};
    const int result = poll(watched.data(), watchInput ? 2 : 1, -1);
    if (result < 0) {
        return errno == EINTR || !watchInput ? Readiness::Idle : Readiness::Closed;
    }
    if ((watched[0].revents & POLLIN) != 0) {
        drainWake(wakeDescriptor);
    }
    if (!watchInput || watched[1].revents == 0) {
        return Readiness::Idle;
    }
    return (watched[1].revents & POLLNVAL) != 0 ? Readiness::Closed : Readiness::Readable;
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
