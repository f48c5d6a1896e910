#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One run of a program with its standard input given up front and its
// standard output and error collected.
class TeskProcess {
public:
    struct Outcome {
        // The exit status, or 128 + the signal that ended the process.
        int exitCode = -1;
        std::string output;
        std::string errors;
        // The process did not end in time and was killed.
        bool killed = false;
    };

    // Standard input gets `input` and is then closed. The descriptors among
    // 0, 1 and 2 listed in `closedDescriptors` are closed in the program
    // instead.
    TeskProcess(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& input, const std::vector<int>& closedDescriptors = {});
    ~TeskProcess();
    TeskProcess(const TeskProcess&) = delete;
    TeskProcess& operator=(const TeskProcess&) = delete;

    // Collects output until standard output holds `text`; false when the
    // output ended first.
    bool waitForOutput(std::string_view text);
    // Standard output collected so far.
    const std::string& outputSoFar() const { return outcome.output; }
    void sendSignal(int number);
    pid_t processId() const { return pid; }
    // The names of the running process's threads (/proc/PID/task/*/comm).
    std::vector<std::string> threadNames() const;
    // Collects the rest of the output and waits for the end of the process.
    Outcome finish();

private:
    // Reads both outputs until `done` holds or both are closed; false when the
    // guard time ran out.
    bool collect(const std::function<bool()>& done);
    void readSome(int& descriptor, std::string& into);

    pid_t pid = -1;
    int outputDescriptor = -1;
    int errorDescriptor = -1;
    Outcome outcome;
};
