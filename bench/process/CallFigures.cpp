/*
 * Turns the rows a bench script logs and two readings of its threads' CPU time into printed
 * figures. printCallFigures sets the order: start row, first reading, rates row, second reading,
 * round-trip row. The rows must be awaited in the order the script logs them, because waitForLine
 * discards the lines it passes over.
 */
#include "CallFigures.h"

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

void printMachine() {
    std::ifstream loadFile("/proc/loadavg");
    std::string load;
    std::getline(loadFile, load);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Pid 0 means the calling thread, so a run under taskset counts just the CPUs it is pinned to.
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::cout << "machine: " << CPU_COUNT(&cpus) << " usable of "
              << std::thread::hardware_concurrency() << " cores, load average " << load << '\n';
}

double percentile(std::vector<double> samples, double fraction) {
    std::sort(samples.begin(), samples.end());
    // Ten samples at 0.5 give index 5, the sixth smallest; at 1.0 the index would be 10 and is
    // held to 9.
    return samples[std::min(samples.size() - 1,
                            static_cast<size_t>(static_cast<double>(samples.size()) * fraction))];
}

std::string threadLabel(const ThreadActivity& thread, pid_t pid) {
    return thread.tid == pid ? "main" : thread.name;
}

std::vector<std::pair<std::string, double>> cpuSpent(pid_t pid,
                                                     const std::vector<ThreadActivity>& before,
                                                     const std::vector<ThreadActivity>& after) {
    std::vector<std::pair<std::string, double>> spent;
    for (const ThreadActivity& thread : after) {
        for (const ThreadActivity& earlier : before) {
            // Threads are paired by tid, so one that started or ended between the readings is left
            // out.
            if (earlier.tid == thread.tid) {
                spent.emplace_back(threadLabel(thread, pid),
                                   static_cast<double>(thread.cpuNs - earlier.cpuNs));
            }
        }
    }
    return spent;
}

std::optional<std::string> benchRow(BenchProcess& tesk, const char* row) {
    const auto line = tesk.waitForLine(row, benchRowLimit);
    if (!line) {
        std::cerr << "no \"" << row << "\" row\n";
        return std::nullopt;
    }
    // Skips the six characters of "bench ", with which `row` must begin: "bench calls/s" returns
    // text from "calls/s" on.
    return line->substr(line->find(row) + 6);
}

namespace {

// CPU time per call of each thread over the bursts: unlike the rates, it
// hardly changes with the machine's load, and the busiest thread's figure
// bounds the rate that thread could reach with a core of its own.
void printCpuPerCall(pid_t pid, const std::vector<ThreadActivity>& before,
                     const std::vector<ThreadActivity>& after, const std::string& callsRow) {
    const size_t at = callsRow.find("calls=");
    // stod stops at the first character that is not part of the number. A row without "calls="
    // counts as 0, which prints nothing and avoids dividing by zero.
    const double calls = at == std::string::npos ? 0 : std::stod(callsRow.substr(at + 6));
    if (calls <= 0) {
        return;
    }
    for (const auto& [label, cpuNs] : cpuSpent(pid, before, after)) {
        // Nanoseconds to microseconds, then per call: 5,000,000 ns over 1000 calls print as 5.00.
        std::printf("calls: %-12s cpu us/call %6.2f\n", label.c_str(), cpuNs / 1e3 / calls);
    }
}

} // namespace

bool printCallFigures(BenchProcess& tesk, const char* startRow) {
    if (!tesk.waitForLine(startRow, benchStartLimit)) {
        std::cerr << "calls: the script did not start\n";
        return false;
    }
    const auto before = ThreadActivity::read(tesk.pid());
    const auto rates = benchRow(tesk, "bench calls/s");
    if (!rates) {
        return false;
    }
    // Read before waiting for the round-trip row, so that the CPU time covers the calls counted in
    // `rates`.
    const auto after = ThreadActivity::read(tesk.pid());
    const auto trips = benchRow(tesk, "bench round-trip-us");
    if (!trips) {
        return false;
    }
    std::cout << "calls: " << *rates << "\ncalls: " << *trips << '\n';
    std::fflush(stdout);
    printCpuPerCall(tesk.pid(), before, after, *rates);
    return true;
}
