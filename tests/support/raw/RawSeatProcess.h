#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace TeskTest {

// A program run inside the private /dev (enterPrivateDevices() first),
// with the stand-in seat preloaded behind this process's own sanitizer
// runtimes, or without it. Its standard input is a pipe, its standard
// output is read line by line, its standard error is the test's; the
// stand-in's control socket stays with this object. The destructor ends
// and reaps the program.
class RawSeatProcess {
public:
    RawSeatProcess(const std::string& program, const std::vector<std::string>& arguments,
                   bool standIn = true);
    ~RawSeatProcess();
    RawSeatProcess(const RawSeatProcess&) = delete;
    RawSeatProcess& operator=(const RawSeatProcess&) = delete;

    // One line of the control protocol; the reply's lines, the last being
    // "ok N" or "error ...". Throws std::runtime_error when the program
    // has closed the socket.
    std::vector<std::string> command(const std::string& line);
    // True once the output has a line equal to `line`, read before or now;
    // false when the output ends first.
    bool waitForLine(std::string_view line);
    // The same for the first line that `matches` accepts.
    bool waitForLineMatching(const std::function<bool(std::string_view)>& matches);
    // The same for the first line that ends with `tail` (a log row after
    // its time, say).
    bool waitForLineEnding(std::string_view tail);
    // The lines read so far.
    const std::vector<std::string>& output() const { return lines_; }
    void signal(int number);
    // Closes the program's standard input.
    void closeInput();
    // Reads the rest of the output and waits for the end; the exit status,
    // or -1 when a signal ended it.
    int finish();

    int controlDescriptor() const { return control_; }

private:
    bool readLine(int descriptor, std::string& buffer, std::string& line);

    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int control_ = -1;
    std::string outputBuffer_;
    std::string controlBuffer_;
    std::vector<std::string> lines_;
};

// The value LD_PRELOAD needs for the stand-in in a program built like this
// one: this process's sanitizer runtimes first, then the stand-in.
std::string standInPreload();

} // namespace TeskTest
