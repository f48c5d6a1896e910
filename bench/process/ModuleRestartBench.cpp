// Script restarts of the real executable, each run importing a native module
// that registers a text: resident memory, heap, descriptors, mapped module
// libraries and the loads of the module's library that one copy saw (1 when
// every restart closed it), as the module reads them inside the process, at
// chosen runs, and their growth from the 10th run on.
//
//   native_module_restart_bench [--runs N] [--tesk PATH]

#include "BenchProcess.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto runLimit = 30s;
constexpr int baselineRun = 10;

// "rss=1 heap=2 fds=3 modules=1 loads=1" as name to value.
std::map<std::string, long> figuresOf(const std::string& row) {
    std::map<std::string, long> figures;
    std::istringstream words(row.substr(row.find("rss=")));
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        figures[word.substr(0, equals)] = std::stol(word.substr(equals + 1));
    }
    return figures;
}

bool shown(int run, int runs) {
    return run == 1 || run == baselineRun || run == runs || run % (runs / 4 > 0 ? runs / 4 : 1) == 0;
}

void printFigures(int run, const std::map<std::string, long>& figures) {
    std::printf("restarts: run %5d  rss KiB %7ld  heap KiB %7ld  fds %3ld  modules %ld  loads %ld\n",
                run, figures.at("rss"), figures.at("heap"), figures.at("fds"), figures.at("modules"),
                figures.at("loads"));
}

} // namespace

int main(int argc, char** argv) {
    int runs = 1000;
    std::string executable = TESK_EXECUTABLE;
    for (int index = 1; index + 1 < argc; index += 2) {
        const std::string argument = argv[index];
        if (argument == "--runs") {
            runs = std::stoi(argv[index + 1]);
        } else if (argument == "--tesk") {
            executable = argv[index + 1];
        }
    }
    BenchProcess tesk(executable, {"restarts", "-n", TESK_BENCH_MODULE_DIR, "-m", TESK_BENCH_SCRIPT_DIR});
    const auto started = std::chrono::steady_clock::now();
    std::map<std::string, long> baseline;
    std::map<std::string, long> last;
    for (int run = 1; run <= runs; ++run) {
        const auto row = tesk.waitForLine("bench restart", runLimit);
        if (!row) {
            std::cerr << "restarts: run " << run << " logged no figures\n";
            return 1;
        }
        last = figuresOf(*row);
        if (run == baselineRun) {
            baseline = last;
        }
        if (shown(run, runs)) {
            printFigures(run, last);
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("restarts: %d runs in %.1f s (%.2f ms per restart)\n", runs, seconds,
                seconds * 1e3 / runs);
    if (!baseline.empty()) {
        std::printf("restarts: growth from run %d  rss KiB %+ld  heap KiB %+ld  fds %+ld  modules %+ld"
                    "  loads %+ld\n",
                    baselineRun, last.at("rss") - baseline.at("rss"),
                    last.at("heap") - baseline.at("heap"), last.at("fds") - baseline.at("fds"),
                    last.at("modules") - baseline.at("modules"), last.at("loads") - baseline.at("loads"));
    }
    return tesk.interruptAndWait() == 0 ? 0 : 1;
}
