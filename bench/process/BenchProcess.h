#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The executable under measurement: started with its standard input held
// open (so the console has nothing to read) and its standard output read
// line by line; interrupted and reaped when the object goes.
class BenchProcess {
public:
    BenchProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~BenchProcess();
    BenchProcess(const BenchProcess&) = delete;
    BenchProcess& operator=(const BenchProcess&) = delete;

    pid_t pid() const { return child; }

    // The next output line that contains `text`; nothing when the output ends
    // or the time runs out first.
    std::optional<std::string> waitForLine(std::string_view text,
                                           std::chrono::milliseconds limit);
    // Sends SIGINT and waits for the end; returns the exit status.
    int interruptAndWait();
    // Waits for the process to end by itself; returns the exit status.
    int wait();

private:
    std::optional<std::string> takeLine();

    pid_t child = -1;
    int inputWrite = -1;
    int outputRead = -1;
    std::string pending;
    bool reaped = false;
};
