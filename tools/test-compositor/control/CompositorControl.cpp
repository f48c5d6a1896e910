/*
 * A blocking client for the compositor's control socket. exchange sends one command line and reads
 * one answer line; ask, run and waitFor differ in the time they allow and in how they treat an
 * error, and pixel builds on run. Answers carry no mark of their command, so they are matched by
 * order alone. Bytes received beyond a line stay in buffered_ for the next read.
 */
#include "tools/test-compositor/control/CompositorControl.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace TeskTest {
namespace {

// An answer that is not a wait comes at once; this only keeps a broken
// compositor from hanging the test.
constexpr int answerLimitMs = 30000;

void sendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("the test compositor's control socket closed");
        sent += static_cast<size_t>(n);
    }
}

} // namespace

CompositorControl::CompositorControl(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that exactly fills sun_path is refused too, because the copy below includes the
    // terminator.
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("control socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        // The reason is taken before close, which may change errno. The socket is closed here
        // because a constructor that throws does not get its destructor run.
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0)
            close(fd_);
        throw std::runtime_error("cannot connect to " + path + ": " + reason);
    }
}

CompositorControl::~CompositorControl() {
    close(fd_);
}

std::string CompositorControl::readLine(int timeoutMs) {
    // One deadline covers the whole line, so an answer that trickles in does not extend the time.
    // The steady clock is not affected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto end = buffered_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffered_.substr(0, end);
            buffered_.erase(0, end + 1);
            return line;
        }
        // Rounded up: with 0.4 ms left, poll gets 1 ms, where truncation would give 0 and end the
        // wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("the test compositor did not answer");
        pollfd pfd{fd_, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // the deadline decides
        char chunk[65536];
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("the test compositor's control socket closed");
        buffered_.append(chunk, static_cast<size_t>(got));
    }
}

CompositorAnswer CompositorControl::exchange(const std::string& command, int limitMs) {
    // A line feed inside would make the compositor see two commands and send two answers, and
    // later answers would then be matched to the wrong commands.
    if (command.find('\n') != std::string::npos)
        throw std::invalid_argument("a command is one line: quote line feeds");
    sendAll(fd_, command + "\n");
    return CompositorAnswer::parse(readLine(limitMs));
}

CompositorAnswer CompositorControl::ask(const std::string& command) {
    return exchange(command, answerLimitMs);
}

CompositorAnswer CompositorControl::run(const std::string& command) {
    CompositorAnswer answer = ask(command);
    if (!answer.ok())
        throw std::runtime_error("test compositor: " + command + ": " + answer.error());
    return answer;
}

bool CompositorControl::waitFor(const std::string& condition, int timeoutMs) {
    // The compositor times the wait itself. The client allows answerLimitMs more, so the "timeout"
    // answer can arrive before the client gives up: a wait of 30000 ms is given 60000.
    const CompositorAnswer answer =
        exchange("wait " + std::to_string(timeoutMs) + " " + condition, timeoutMs + answerLimitMs);
    if (answer.ok())
        return true;
    // This is the exact reason the compositor gives when the time runs out. Another error, such as
    // an unknown condition, throws below and is not mistaken for a timeout.
    if (answer.error() == "timeout")
        return false;
    throw std::runtime_error("test compositor: wait " + condition + ": " + answer.error());
}

uint32_t CompositorControl::pixel(int x, int y, const std::string& output) {
    std::string command = "pixel " + std::to_string(x) + " " + std::to_string(y);
    if (!output.empty())
        command += " output " + output;
    const CompositorAnswer answer = run(command);
    if (answer.words().size() != 1)
        throw std::runtime_error("unexpected pixel answer: " + answer.line());
    // The word is read as hexadecimal without a prefix: "ff8000" becomes 0xFF8000, which is
    // 16744448.
    return static_cast<uint32_t>(std::stoul(answer.words()[0], nullptr, 16));
}

// Writes the escapes that quoted words use: a"b becomes "a\"b". A line feed turns into a backslash
// and an n, which keeps the command on one line as exchange demands. The quotes are added even
// when the text needs none, so an empty text is still a word.
std::string CompositorControl::quote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        if (c == '"' || c == '\\')
            quoted.push_back('\\');
        quoted.push_back(c);
    }
    return quoted + "\"";
}

} // namespace TeskTest
