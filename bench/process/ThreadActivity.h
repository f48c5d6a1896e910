#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// What the scheduler has counted for each thread of a process, read from
// /proc; two readings a known time apart give wakes and CPU per second.
struct ThreadActivity {
    pid_t tid = 0;
    std::string name;
    // Times the thread blocked and was woken again.
    uint64_t voluntarySwitches = 0;
    uint64_t involuntarySwitches = 0;
    uint64_t cpuNs = 0;

    static std::vector<ThreadActivity> read(pid_t pid);
};
