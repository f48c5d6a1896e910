// The demo bar (examples/bar) in the real executable on the test compositor.
// Its first frame is set beside a reference client's on the same compositor
// (Waybar with a clock bar of the same place and height, where installed);
// memory and idle beside the figures of such a Waybar measured on a
// headless compositor of this machine type: PSS 36.4 MiB, and per 20 s idle
// 65 context switches and 48 ms of CPU.
// - first-frame: from exec to the bar's first buffer on the compositor,
//   median of --runs starts of each program, launched in turn (ABBA: the
//   order flips every run); with --other PATH, that build's starts join
//   them; the ratio to the reference is the median of the ratios of the
//   starts of one round (--reference PATH names another Waybar);
// - windowless-exit: exec to the exit of a script that opens no window and
//   quits at once (bench/process/windowless), median of --runs, beside
//   --other's in turn;
// - memory: PSS once the bar is ready, the share of the libraries loaded at
//   run time (the GPU driver, the Vulkan layers) apart;
// - idle: context switches (wakes and preemptions) and CPU of every thread
//   over --seconds with the clock running (the highlight stopped by a
//   click), per clock update, beside the reference bar's measured the same
//   way in the same run (or the earlier figures below where none is
//   installed);
// - overlay-cycles: --cycles overlays opened, shown and closed by one script
//   (bench/process/script): resident and anonymous memory, descriptors and
//   threads along the way.
//
//   tesk_demo_bench [--runs N] [--seconds N] [--cycles N] [--tesk PATH] [--other PATH]
//                   [--reference PATH]
//                   [first-frame|windowless-exit|memory|idle|overlay-cycles]...
//
// Run it pinned (taskset -c 0,1 ...); the load of the machine is printed first.
// A start that takes more than 30 s, or an end after SIGINT that does, has
// every thread's stack printed (gdb) while it still waits.

#include "BenchProcess.h"
#include "CallFigures.h"
#include "ProcessMemory.h"
#include "ReferenceBar.h"
#include "StackWatch.h"
#include "ThreadActivity.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using TeskTest::CompositorControl;

constexpr double waybarPssMiB = 36.4;
constexpr double waybarSwitchesPerSecond = 65.0 / 20.0;
constexpr double waybarCpuMsPerSecond = 48.0 / 20.0;
// Lets the first clock updates and the highlight's first slide pass.
constexpr auto settleTime = 2s;
constexpr const char* barWindow = "role=layer";
// How long a start may take before the bench gives up on it; its stacks
// are dumped at 30 s, while it still waits.
constexpr auto startLimit = 120s;
constexpr int startLimitMs = 120'000;

struct Settings {
    int runs = 10;
    int seconds = 20;
    int cycles = 1000;
    std::string tesk = TESK_EXECUTABLE;
    std::string other;
    std::string reference;
};

// One program whose first frame is measured.
struct Starter {
    std::string label;
    std::string program;
    std::vector<std::string> arguments;
};

std::vector<std::string> barArguments() {
    return {"-m", TESK_EXAMPLES_DIR "/bar"};
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

// SIGINT, and the end of the process; one that does not come says where it waits.
int interruptWatched(BenchProcess& process) {
    const StackWatch watch(process.pid(), "the end after SIGINT");
    return process.interruptAndWait();
}

// Exec to the first buffer the compositor shows of the bar; negative when
// none came. A start that takes more than 30 s says where it waits.
double firstFrameMs(CompositorControl& control, const Starter& starter) {
    const auto start = Clock::now();
    BenchProcess bar(starter.program, starter.arguments);
    double ms = -1.0;
    {
        const StackWatch watch(bar.pid(), starter.label + "'s start");
        if (control.waitFor(std::string("mapped ") + barWindow, startLimitMs)) {
            ms = msSince(start);
        }
    }
    interruptWatched(bar);
    control.waitFor(std::string("gone ") + barWindow);
    return ms;
}

std::vector<Starter> firstFrameStarters(const Settings& settings,
                                        const std::optional<ReferenceBar>& reference) {
    std::vector<Starter> starters{{"tesk " + settings.tesk, settings.tesk, barArguments()}};
    if (!settings.other.empty()) {
        starters.push_back({"tesk " + settings.other, settings.other, barArguments()});
    }
    if (reference) {
        starters.push_back({"reference " + reference->program(), reference->program(),
                            reference->arguments()});
    }
    return starters;
}

// Each tesk start beside the reference's of the same round.
void printRatios(const std::vector<Starter>& starters,
                 const std::vector<std::vector<double>>& times) {
    const std::vector<double>& reference = times.back();
    for (size_t index = 0; index + 1 < starters.size(); ++index) {
        std::vector<double> ratios;
        for (size_t run = 0; run < reference.size(); ++run) {
            ratios.push_back(times[index][run] / reference[run]);
        }
        std::printf("  %s / reference: median %.2f (min %.2f, max %.2f); goal <= 0.5 quiet\n",
                    starters[index].label.c_str(), percentile(ratios, 0.5),
                    percentile(ratios, 0.0), percentile(ratios, 1.0));
    }
}

bool measureFirstFrame(CompositorControl& control, const Settings& settings) {
    const std::optional<ReferenceBar> reference = ReferenceBar::find(settings.reference);
    const std::vector<Starter> starters = firstFrameStarters(settings, reference);
    std::vector<std::vector<double>> times(starters.size());
    for (int run = 0; run < settings.runs; ++run) {
        for (size_t turn = 0; turn < starters.size(); ++turn) {
            const size_t index = run % 2 == 0 ? turn : starters.size() - 1 - turn;
            const double ms = firstFrameMs(control, starters[index]);
            if (ms < 0) {
                std::cerr << "first-frame: " << starters[index].label << " showed no bar\n";
                return false;
            }
            times[index].push_back(ms);
        }
    }
    std::printf("first-frame, exec to the first buffer on the compositor, %d runs each:\n",
                settings.runs);
    for (size_t index = 0; index < starters.size(); ++index) {
        std::printf("  %s: median %.1f ms (min %.1f, max %.1f)\n", starters[index].label.c_str(),
                    percentile(times[index], 0.5), percentile(times[index], 0.0),
                    percentile(times[index], 1.0));
    }
    if (reference) {
        printRatios(starters, times);
    } else {
        std::printf("  no reference client (Waybar) installed: the figures alone\n");
    }
    return true;
}

bool measureWindowlessExit(const Settings& settings) {
    std::vector<std::string> builds{settings.tesk};
    if (!settings.other.empty()) {
        builds.push_back(settings.other);
    }
    std::vector<std::vector<double>> times(builds.size());
    for (int run = 0; run < settings.runs; ++run) {
        for (size_t turn = 0; turn < builds.size(); ++turn) {
            const size_t index = run % 2 == 0 ? turn : builds.size() - 1 - turn;
            const auto start = Clock::now();
            BenchProcess tesk(builds[index], {"-m", TESK_BENCH_WINDOWLESS_DIR});
            const StackWatch watch(tesk.pid(), builds[index] + "'s windowless run");
            if (tesk.wait() != 0) {
                std::cerr << "windowless-exit: " << builds[index] << " failed\n";
                return false;
            }
            times[index].push_back(msSince(start));
        }
    }
    std::printf("windowless-exit, exec to exit of a script that opens no window, %d runs each:\n",
                settings.runs);
    for (size_t index = 0; index < builds.size(); ++index) {
        std::printf("  %s: median %.1f ms (min %.1f, max %.1f)\n", builds[index].c_str(),
                    percentile(times[index], 0.5), percentile(times[index], 0.0),
                    percentile(times[index], 1.0));
    }
    return true;
}

bool waitUntilReady(BenchProcess& tesk) {
    const StackWatch watch(tesk.pid(), "the bar's start");
    if (!tesk.waitForLine("bar ready", startLimit)) {
        std::cerr << "the bar did not start\n";
        return false;
    }
    std::this_thread::sleep_for(settleTime);
    return true;
}

bool measureMemory(const Settings& settings) {
    BenchProcess tesk(settings.tesk, barArguments());
    if (!waitUntilReady(tesk)) {
        return false;
    }
    const ProcessMemory memory =
        ProcessMemory::read(tesk.pid(), ProcessMemory::linkedLibraries(settings.tesk));
    const long withoutDriver = memory.pssKiB - memory.runtimeLibrariesPssKiB;
    std::printf("memory: PSS %.1f MiB (resident %.1f MiB); libraries loaded at run time (GPU "
                "driver, layers) %.1f MiB; without them %.1f MiB = %.2f x Waybar's %.1f MiB "
                "(goal <= 18 MiB); anonymous %.1f MiB\n",
                mib(memory.pssKiB), mib(memory.residentKiB), mib(memory.runtimeLibrariesPssKiB),
                mib(withoutDriver), mib(withoutDriver) / waybarPssMiB, waybarPssMiB,
                mib(memory.anonymousPssKiB));
    return interruptWatched(tesk) == 0;
}

// Context switches and CPU of every thread of a process, per second.
struct IdleFigures {
    double switchesPerSecond = 0;
    double cpuMsPerSecond = 0;
};

// Every thread's wakes, preemptions and CPU over `seconds`, printed per
// thread; all threads' totals per second.
IdleFigures idleActivity(pid_t pid, int seconds) {
    const auto before = ThreadActivity::read(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = ThreadActivity::read(pid);
    const double elapsed = msSince(start) / 1000.0;
    std::map<pid_t, ThreadActivity> earlier;
    for (const ThreadActivity& thread : before) {
        earlier[thread.tid] = thread;
    }
    double switches = 0;
    double cpuMs = 0;
    for (const ThreadActivity& thread : after) {
        const ThreadActivity& first = earlier[thread.tid];
        const auto wakes = thread.voluntarySwitches - first.voluntarySwitches;
        const auto preempted = thread.involuntarySwitches - first.involuntarySwitches;
        const double ms = static_cast<double>(thread.cpuNs - first.cpuNs) / 1e6;
        switches += static_cast<double>(wakes + preempted);
        cpuMs += ms;
        std::printf("    %-16s wakes %6llu  preempted %4llu  cpu %8.2f ms\n",
                    threadLabel(thread, pid).c_str(), static_cast<unsigned long long>(wakes),
                    static_cast<unsigned long long>(preempted), ms);
    }
    return {switches / elapsed, cpuMs / elapsed};
}

std::optional<IdleFigures> teskIdle(CompositorControl& control, const Settings& settings) {
    BenchProcess tesk(settings.tesk, barArguments());
    if (!waitUntilReady(tesk)) {
        return std::nullopt;
    }
    // A click on the first box stops the highlight sliding by itself, so
    // that only the clock updates; its slide ends within the settling time.
    control.run("pointer move 12 16");
    control.run("pointer click left");
    std::this_thread::sleep_for(settleTime);
    std::printf("  tesk %s:\n", settings.tesk.c_str());
    const IdleFigures figures = idleActivity(tesk.pid(), settings.seconds);
    if (interruptWatched(tesk) != 0) {
        return std::nullopt;
    }
    return figures;
}

// The reference bar's clock, measured the same way in the same run; the
// figures of an earlier measurement where none is installed.
std::optional<IdleFigures> referenceIdle(CompositorControl& control, const Settings& settings) {
    const std::optional<ReferenceBar> reference = ReferenceBar::find(settings.reference);
    if (!reference) {
        std::printf("  no reference client (Waybar) installed: its figures of an earlier run\n");
        return IdleFigures{waybarSwitchesPerSecond, waybarCpuMsPerSecond};
    }
    BenchProcess bar(reference->program(), reference->arguments());
    if (!control.waitFor(std::string("mapped ") + barWindow)) {
        std::cerr << "idle: the reference bar showed nothing\n";
        return std::nullopt;
    }
    std::this_thread::sleep_for(settleTime);
    std::printf("  reference %s:\n", reference->program().c_str());
    const IdleFigures figures = idleActivity(bar.pid(), settings.seconds);
    bar.interruptAndWait();
    control.waitFor(std::string("gone ") + barWindow);
    return figures;
}

bool measureIdle(CompositorControl& control, const Settings& settings) {
    std::printf("idle, a clock updating once a second, every thread over %d s:\n",
                settings.seconds);
    const std::optional<IdleFigures> tesk = teskIdle(control, settings);
    const std::optional<IdleFigures> reference =
        tesk ? referenceIdle(control, settings) : std::nullopt;
    if (!reference) {
        return false;
    }
    std::printf("  per clock update: tesk %.2f context switches and %.2f ms CPU; reference "
                "%.2f and %.2f; ratio %.2f and %.2f; goal per update <= 3.25 switches and "
                "2.4 ms\n",
                tesk->switchesPerSecond, tesk->cpuMsPerSecond, reference->switchesPerSecond,
                reference->cpuMsPerSecond, tesk->switchesPerSecond / reference->switchesPerSecond,
                tesk->cpuMsPerSecond / reference->cpuMsPerSecond);
    return true;
}

long descriptorsOf(pid_t pid) {
    const auto entries = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd");
    return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
}

bool measureOverlayCycles(const Settings& settings) {
    BenchProcess tesk(settings.tesk,
                      {"overlay-cycles", std::to_string(settings.cycles), "-m", TESK_BENCH_SCRIPT_DIR});
    const std::set<std::string> linked = ProcessMemory::linkedLibraries(settings.tesk);
    std::printf("overlay-cycles: %d overlays opened, shown and closed by one script:\n",
                settings.cycles);
    std::printf("  %8s %9s %12s %14s %12s %8s\n", "cycles", "seconds", "resident KiB",
                "anonymous KiB", "descriptors", "threads");
    const auto start = Clock::now();
    for (;;) {
        const auto row = tesk.waitForLine("bench overlay-cycles", benchRowLimit);
        if (!row) {
            std::cerr << "overlay-cycles: the script stopped reporting\n";
            return false;
        }
        const ProcessMemory memory = ProcessMemory::read(tesk.pid(), linked);
        const std::string done = row->substr(row->find("done=") + 5);
        std::printf("  %8s %9.1f %12ld %14ld %12ld %8zu\n", done.c_str(), msSince(start) / 1000.0,
                    memory.residentKiB, memory.anonymousPssKiB, descriptorsOf(tesk.pid()),
                    ThreadActivity::read(tesk.pid()).size());
        std::fflush(stdout);
        if (std::stoi(done) >= settings.cycles) {
            break;
        }
    }
    return interruptWatched(tesk) == 0;
}

Settings parse(int argc, char** argv, std::vector<std::string>& modes) {
    Settings settings;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        const bool valued = index + 1 < argc;
        if (argument == "--runs" && valued) {
            settings.runs = std::stoi(argv[++index]);
        } else if (argument == "--seconds" && valued) {
            settings.seconds = std::stoi(argv[++index]);
        } else if (argument == "--cycles" && valued) {
            settings.cycles = std::stoi(argv[++index]);
        } else if (argument == "--tesk" && valued) {
            settings.tesk = argv[++index];
        } else if (argument == "--other" && valued) {
            settings.other = argv[++index];
        } else if (argument == "--reference" && valued) {
            settings.reference = argv[++index];
        } else {
            modes.push_back(argument);
        }
    }
    if (modes.empty()) {
        modes = {"first-frame", "windowless-exit", "memory", "idle", "overlay-cycles"};
    }
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> modes;
    const Settings settings = parse(argc, argv, modes);
    TeskTest::HeadlessCompositor compositor;
    compositor.exportEnvironment();
    const TeskTest::VulkanLayerEnvironment layer;
    printMachine();
    bool ok = true;
    for (const std::string& mode : modes) {
        std::fflush(stdout);
        if (mode == "first-frame") {
            ok = measureFirstFrame(compositor.control(), settings) && ok;
        } else if (mode == "windowless-exit") {
            ok = measureWindowlessExit(settings) && ok;
        } else if (mode == "memory") {
            ok = measureMemory(settings) && ok;
        } else if (mode == "idle") {
            ok = measureIdle(compositor.control(), settings) && ok;
        } else if (mode == "overlay-cycles") {
            ok = measureOverlayCycles(settings) && ok;
        } else {
            std::cerr << "unknown mode " << mode << '\n';
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
