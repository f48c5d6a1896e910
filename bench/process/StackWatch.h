#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Watches one step of a process under measurement (its start, or its end
// after SIGINT): when the step has not ended within the limit, every
// thread's stack of the process goes to standard error (through gdb), once,
// so that a start or an end that hangs says where it waits. The step ends
// when the watch goes.
class StackWatch {
public:
    StackWatch(pid_t pid, std::string step, std::chrono::seconds limit = std::chrono::seconds(30));
    ~StackWatch();
    StackWatch(const StackWatch&) = delete;
    StackWatch& operator=(const StackWatch&) = delete;

private:
    void watch(std::chrono::seconds limit);

    pid_t pid_;
    std::string step_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};
