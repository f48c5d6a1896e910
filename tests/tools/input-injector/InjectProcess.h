#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace TeskTest {

// tesk-inject running in the background, with the given standard input and
// its standard output and error collected. It runs while the test goes on
// dispatching its window, which the input method needs.
class InjectProcess {
public:
    InjectProcess(const std::vector<std::string>& arguments, const std::string& input);
    // Kills the process if it still runs, and reaps it.
    ~InjectProcess();
    InjectProcess(const InjectProcess&) = delete;
    InjectProcess& operator=(const InjectProcess&) = delete;

    // Reaps the process if it has ended; never blocks.
    bool exited();
    // Blocks until the process ends.
    void wait();
    // Exit status once it ended; -1 when a signal ended it.
    int status() const { return status_; }
    // Standard output and error so far.
    std::string output() const;

private:
    void start(const std::vector<std::string>& arguments, const std::string& input);
    void reap(int options);
    void closeFiles();

    pid_t pid_ = -1;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int status_ = -1;
};

} // namespace TeskTest
