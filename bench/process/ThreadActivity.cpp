/*
 * Takes one snapshot of the counters under /proc/PID/task, one entry per thread. The counters are
 * running totals, so callers subtract two snapshots. The process must still exist, because
 * directory_iterator throws when the task directory cannot be opened.
 */
#include "ThreadActivity.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The value of a "key:\tvalue" row of a status file.
uint64_t statusValue(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Matches only at the start of the row, so "voluntary_ctxt_switches" does not pick up the
        // "nonvoluntary_ctxt_switches" row.
        if (line.rfind(key + ":", 0) == 0) {
            return std::stoull(line.substr(key.size() + 1));
        }
    }
    return 0;
}

} // namespace

std::vector<ThreadActivity> ThreadActivity::read(pid_t pid) {
    std::vector<ThreadActivity> threads;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
        ThreadActivity thread;
        thread.tid = std::stoi(entry.path().filename().string());
        thread.name = firstLine(entry.path() / "comm");
        thread.voluntarySwitches = statusValue(entry.path() / "status", "voluntary_ctxt_switches");
        thread.involuntarySwitches =
            statusValue(entry.path() / "status", "nonvoluntary_ctxt_switches");
        // schedstat's first field: nanoseconds spent on a CPU.
        const std::string schedstat = firstLine(entry.path() / "schedstat");
        // A thread can end between the listing and this read; the line is then empty, and stoull
        // would throw on it.
        thread.cpuNs = schedstat.empty() ? 0 : std::stoull(schedstat);
        threads.push_back(std::move(thread));
    }
    return threads;
}
