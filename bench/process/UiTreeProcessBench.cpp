// Measures createElement in the real executable on a private test
// compositor: a 1,000-element tree (a box each, 999 attachments), made seven
// times for the median (goal: 50 ms), and how soon the last one shows once
// its root is attached; then, with that tree gone, 10,000 cycles of creating
// and destroying a 10-element tree with a press handler and input options.
// Along the cycles the process's resident memory, heap in use and
// descriptors, read inside it by the restart benchmark's probe module, and
// the callback contexts of the UI registry must stay where they started.
//
//   ui_tree_process_bench [--tesk PATH]

#include "BenchProcess.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tests/support/wayland/HeadlessCompositor.h"

#include <chrono>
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
        std::cout << rowText(*row, "bench cycles") << '\n';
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
    // Small: a pixel read renders the whole output.
    TeskTest::HeadlessCompositor compositor({.width = 640, .height = 480});
    TeskTest::VulkanLayerEnvironment layer;
    compositor.exportEnvironment();
    BenchProcess tesk(executable,
                      {"tree", "-n", TESK_BENCH_MODULE_DIR, "-m", TESK_BENCH_SCRIPT_DIR});
    if (!tesk.waitForLine("bench ready", startLimit)) {
        std::cerr << "the script did not start\n";
        return 1;
    }
    const bool ok = measureTree(tesk, compositor.control()) && measureCycles(tesk);
    return ok && tesk.interruptAndWait() == 0 ? 0 : 1;
}
