// Measures createElement in the real executable on a private test
// compositor: one 1,000-element tree (a box each, 999 attachments) and how
// soon it shows once its root is attached; then, with that tree gone, 10,000
// cycles of creating and destroying a 10-element tree with a press handler and input options, with
// the process's resident memory along the way, which must stay flat.
//
//   ui_tree_process_bench [--tesk PATH]

#include "BenchProcess.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto startLimit = 60s;
constexpr auto runLimit = 600s;
// A pixel between the small boxes, where the first box covers the window.
constexpr uint32_t treeColour = 0xff0000;

// The process's resident set in KiB, from /proc.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

std::string rowText(const std::string& line, const char* row) {
    return line.substr(line.find(row));
}

bool measureTree(BenchProcess& tesk, TeskTest::CompositorControl& control) {
    if (!control.waitFor("mapped title=Bench")) {
        std::cerr << "tree: no window\n";
        return false;
    }
    control.run("window title=Bench move 0 0");
    const auto created = tesk.waitForLine("bench tree", runLimit);
    if (!created) {
        std::cerr << "tree: no result\n";
        return false;
    }
    std::cout << rowText(*created, "bench tree") << '\n';
    if (!tesk.waitForLine("bench attached", runLimit)) {
        return false;
    }
    const auto attached = Clock::now();
    while (control.pixel(149, 149) != treeColour) {
        if (Clock::now() - attached > 60s) {
            std::cerr << "tree: never shown, pixel " << std::hex << control.pixel(149, 149) << "\n";
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    std::cout << "tree: shown "
              << std::chrono::duration<double, std::milli>(Clock::now() - attached).count()
              << " ms after attachRoot resolved (the compositor's copy, read every ms)\n";
    control.run("pointer move 10 10");
    control.run("pointer click left");
    return true;
}

bool measureCycles(BenchProcess& tesk) {
    for (;;) {
        const auto row = tesk.waitForLine("bench cycles", runLimit);
        if (!row) {
            std::cerr << "cycles: no result\n";
            return false;
        }
        std::cout << rowText(*row, "bench cycles") << " rss-kib=" << residentKiB(tesk.pid())
                  << '\n';
        if (row->find("done") != std::string::npos) {
            return true;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string executable = TESK_EXECUTABLE;
    if (argc == 3 && std::string(argv[1]) == "--tesk") {
        executable = argv[2];
    }
    TeskTest::HeadlessCompositor compositor;
    TeskTest::VulkanLayerEnvironment layer;
    compositor.exportEnvironment();
    BenchProcess tesk(executable, {"tree", "-m", TESK_BENCH_SCRIPT_DIR});
    if (!tesk.waitForLine("bench ready", startLimit)) {
        std::cerr << "the script did not start\n";
        return 1;
    }
    const bool ok = measureTree(tesk, compositor.control()) && measureCycles(tesk);
    return ok && tesk.interruptAndWait() == 0 ? 0 : 1;
}
