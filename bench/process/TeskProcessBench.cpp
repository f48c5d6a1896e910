// Measures the real executable: script-call throughput and round trip (of
// a call of the runtime's own, and of a "Tesk/Compositor" call), and
// how often each thread wakes and how much CPU it uses while idle, with a 1 s
// interval timer, and with a 1 s timer that logs a row.
//
//   tesk_process_bench [--seconds N] [--tesk PATH]
//                      [calls|compositor-calls|idle|timer|timer-log]...
//
// --tesk measures another build of the executable (an older one, say) with the
// same script.
//
// Run it pinned (taskset -c 0,1 ...) to see two cores; the load of the
// machine is printed first, since other work skews every figure.

#include "BenchProcess.h"
#include "ThreadActivity.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto startLimit = 30s;
constexpr auto callsLimit = 300s;
// Lets start-up work and the first timer tick pass before counting.
constexpr auto settleTime = 1500ms;

std::vector<std::string> scriptArguments(const std::string& mode) {
    return {mode, "-m", TESK_BENCH_SCRIPT_DIR};
}

void printMachine() {
    std::ifstream loadFile("/proc/loadavg");
    std::string load;
    std::getline(loadFile, load);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(0, sizeof cpus, &cpus);
    std::cout << "machine: " << CPU_COUNT(&cpus) << " usable of "
              << std::thread::hardware_concurrency() << " cores, load average " << load << '\n';
}

std::string threadLabel(const ThreadActivity& thread, pid_t pid) {
    return thread.tid == pid ? "main" : thread.name;
}

// Nanoseconds of CPU each thread present in both readings spent between them.
std::vector<std::pair<std::string, double>> cpuSpent(pid_t pid,
                                                     const std::vector<ThreadActivity>& before,
                                                     const std::vector<ThreadActivity>& after) {
    std::vector<std::pair<std::string, double>> spent;
    for (const ThreadActivity& thread : after) {
        for (const ThreadActivity& earlier : before) {
            if (earlier.tid == thread.tid) {
                spent.emplace_back(threadLabel(thread, pid),
                                   static_cast<double>(thread.cpuNs - earlier.cpuNs));
            }
        }
    }
    return spent;
}

// The rows the script logs, without the log's time and level.
std::optional<std::string> benchRow(BenchProcess& tesk, const char* row) {
    const auto line = tesk.waitForLine(row, callsLimit);
    if (!line) {
        std::cerr << "calls: no \"" << row << "\" row\n";
        return std::nullopt;
    }
    return line->substr(line->find(row) + 6);
}

// CPU time per call of each thread over the bursts: unlike the rates, it
// hardly changes with the machine's load, and the busiest thread's figure
// bounds the rate that thread could reach with a core of its own.
void printCpuPerCall(const std::string& mode, pid_t pid, const std::vector<ThreadActivity>& before,
                     const std::vector<ThreadActivity>& after, const std::string& callsRow) {
    const size_t at = callsRow.find("calls=");
    const double calls = at == std::string::npos ? 0 : std::stod(callsRow.substr(at + 6));
    if (calls <= 0) {
        return;
    }
    for (const auto& [label, cpuNs] : cpuSpent(pid, before, after)) {
        std::printf("%s: %-12s cpu us/call %6.2f\n", mode.c_str(), label.c_str(),
                    cpuNs / 1e3 / calls);
    }
}

bool measureCalls(const std::string& executable, const std::string& mode) {
    BenchProcess tesk(executable, scriptArguments(mode));
    if (!tesk.waitForLine("bench ready", startLimit)) {
        std::cerr << mode << ": the script did not start\n";
        return false;
    }
    const auto before = ThreadActivity::read(tesk.pid());
    const auto rates = benchRow(tesk, "bench calls/s");
    if (!rates) {
        return false;
    }
    const auto after = ThreadActivity::read(tesk.pid());
    const auto trips = benchRow(tesk, "bench round-trip-us");
    if (!trips) {
        return false;
    }
    std::cout << mode << ": " << *rates << '\n' << mode << ": " << *trips << '\n';
    printCpuPerCall(mode, tesk.pid(), before, after, *rates);
    return tesk.interruptAndWait() == 0;
}

void printActivity(const std::string& mode, pid_t pid, const std::vector<ThreadActivity>& before,
                   const std::vector<ThreadActivity>& after, double seconds) {
    std::map<pid_t, const ThreadActivity*> earlier;
    for (const ThreadActivity& thread : before) {
        earlier[thread.tid] = &thread;
    }
    double totalWakes = 0;
    double totalCpuMs = 0;
    for (const ThreadActivity& thread : after) {
        const auto found = earlier.find(thread.tid);
        if (found == earlier.end()) {
            continue;
        }
        const double wakes =
            static_cast<double>(thread.voluntarySwitches - found->second->voluntarySwitches) /
            seconds;
        const double preempted =
            static_cast<double>(thread.involuntarySwitches - found->second->involuntarySwitches) /
            seconds;
        const double cpuMs =
            static_cast<double>(thread.cpuNs - found->second->cpuNs) / 1e6 / seconds;
        totalWakes += wakes;
        totalCpuMs += cpuMs;
        std::printf("%s: %-12s wakes/s %6.2f  preempted/s %5.2f  cpu ms/s %7.3f\n", mode.c_str(),
                    threadLabel(thread, pid).c_str(), wakes, preempted, cpuMs);
    }
    std::printf("%s: %-12s wakes/s %6.2f  cpu ms/s %7.3f\n", mode.c_str(), "all threads",
                totalWakes, totalCpuMs);
}

bool measureActivity(const std::string& executable, const std::string& mode,
                     std::chrono::seconds window) {
    BenchProcess tesk(executable, scriptArguments(mode));
    if (!tesk.waitForLine("bench ready", startLimit)) {
        std::cerr << mode << ": the script did not start\n";
        return false;
    }
    std::this_thread::sleep_for(settleTime);
    const auto before = ThreadActivity::read(tesk.pid());
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(window);
    const auto after = ThreadActivity::read(tesk.pid());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printActivity(mode, tesk.pid(), before, after, seconds);
    return tesk.interruptAndWait() == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::chrono::seconds window = 10s;
    std::string executable = TESK_EXECUTABLE;
    std::vector<std::string> modes;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--seconds" && index + 1 < argc) {
            window = std::chrono::seconds(std::stoi(argv[++index]));
        } else if (argument == "--tesk" && index + 1 < argc) {
            executable = argv[++index];
        } else {
            modes.push_back(argument);
        }
    }
    if (modes.empty()) {
        modes = {"calls", "compositor-calls", "idle", "timer", "timer-log"};
    }
    printMachine();
    bool ok = true;
    for (const std::string& mode : modes) {
        const bool calls = mode == "calls" || mode == "compositor-calls";
        ok = (calls ? measureCalls(executable, mode) : measureActivity(executable, mode, window)) &&
             ok;
    }
    return ok ? 0 : 1;
}
