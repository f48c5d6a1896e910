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
#include "CallFigures.h"
#include "ThreadActivity.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Lets start-up work and the first timer tick pass before counting.
constexpr auto settleTime = 1500ms;

std::vector<std::string> scriptArguments(const std::string& mode) {
    return {mode, "-m", TESK_BENCH_SCRIPT_DIR};
}

bool measureCalls(const std::string& executable) {
    BenchProcess tesk(executable, scriptArguments("calls"));
    return printCallFigures(tesk, "bench ready") && tesk.interruptAndWait() == 0;
}

// The same for a "Tesk/Compositor" call, with the call's own round trip.
bool measureCompositorCalls(const std::string& executable) {
    std::cout << "compositor-calls, sessionLockState:\n";
    BenchProcess tesk(executable, scriptArguments("compositor-calls"));
    if (!printCallFigures(tesk, "bench ready")) {
        return false;
    }
    const auto trip = benchRow(tesk, "bench call-trip-us");
    if (!trip) {
        return false;
    }
    std::cout << "calls: " << *trip << '\n';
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
        const double cpuMs = static_cast<double>(thread.cpuNs - found->second->cpuNs) / 1e6 / seconds;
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
    if (!tesk.waitForLine("bench ready", benchStartLimit)) {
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
        if (mode == "calls") {
            ok = measureCalls(executable) && ok;
        } else if (mode == "compositor-calls") {
            ok = measureCompositorCalls(executable) && ok;
        } else {
            ok = measureActivity(executable, mode, window) && ok;
        }
    }
    return ok ? 0 : 1;
}
