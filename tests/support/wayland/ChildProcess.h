#pragma once

#include <string>
#include <vector>

namespace TeskTest {

// What a finished helper program printed, and how it ended.
struct ProcessOutput {
    int status = -1; // exit status, or -1 when it did not exit normally
    std::string out;
};

// Runs a program (looked up in PATH) to completion, capturing standard
// output; standard error goes to the test's own.
ProcessOutput runProgram(const std::vector<std::string>& argv);

// Starts a program with standard output on a pipe; returns its pid and
// stores the pipe's read end in readFd. With inputFd, its standard input is
// a pipe too, whose write end is stored there (the program sees the end of
// its input when that is closed, or when this process dies), and the program
// leads a process group of its own. Throws
// std::runtime_error.
int spawnWithOutputPipe(const std::vector<std::string>& argv, int& readFd, int* inputFd = nullptr);

// Reads one line from fd; false at the end of its output. There is no
// deadline of its own: on a loaded machine a program may take long to say
// it is ready, and one that hangs is ended by the test's own time-out.
bool readLine(int fd, std::string& line);

// Reaps a child with waitpid's options (retrying EINTR); true when it had
// ended, with its exit status in status (-1 when a signal ended it).
bool reapChild(int pid, int options, int& status);

// Stops a child: SIGTERM, then SIGKILL (to its process group too) after
// graceMs, and reaps it.
void stopChild(int pid, int graceMs);

} // namespace TeskTest
