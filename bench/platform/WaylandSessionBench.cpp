// The Wayland session on a private test compositor: the time from connect
// to a configured, committed layer surface, and the idle cost of the event
// pump (context switches per thread while nothing happens for 10 s).

#include "platform/wayland/WaylandClient.h"
#include "platform/wayland/WaylandSession.h"
#include "tests/support/wayland/HeadlessCompositor.h"
#include "tests/support/wayland/ShmBuffer.h"

#include <benchmark/benchmark.h>
#include <wayland-client.h>

#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

// Starts one compositor on the first call and shares it between the benchmarks. The second static
// exports its environment once, after the instance exists; the comma expression just gives it a
// value. Call this before a session connects.
TeskTest::HeadlessCompositor& compositor() {
    static TeskTest::HeadlessCompositor instance;
    static const bool exported = (instance.exportEnvironment(), true);
    (void)exported;
    return instance;
}

// A top bar, configured and committed with its first buffer.
std::unique_ptr<WaylandClient> committedBar(const std::shared_ptr<WaylandSession>& session,
                                            wl_buffer*& buffer) {
    auto bar = std::make_unique<WaylandClient>(session);
    // The wait comes first because a layer surface must be configured before a buffer may be
    // attached, and the size used for the buffer is read afterwards. Failure or ten seconds
    // without a configure returns null and leaves buffer untouched.
    if (!bar->initialize_with_location("top", 0, 0, 0, 32, "top-left", "none", true, "") ||
        !session->dispatchUntil([&] { return bar->configured(); }, std::chrono::seconds(10))) {
        return nullptr;
    }
    // The buffer becomes the caller's, who destroys it after the bar.
    buffer = TeskTest::makeSolidBuffer(session->globals().shm, bar->width(), bar->height(), 0xFF203040);
    wl_surface_attach(bar->surface(), buffer, 0, 0);
    wl_surface_commit(bar->surface());
    // Waits until the compositor has processed the commit, so the measured time covers that and
    // not only the sending.
    wl_display_roundtrip(session->globals().display);
    bar->frame_presented();
    return bar;
}

void ConnectToCommittedLayerSurface(benchmark::State& state) {
    compositor();
    for (auto _ : state) {
        auto session = std::make_shared<WaylandSession>();
        wl_buffer* buffer = nullptr;
        // A failed connect and a failed bar both end as null, so one check handles them.
        auto bar = session->connect() ? committedBar(session, buffer) : nullptr;
        if (!bar) {
            state.SkipWithError("no configured layer surface");
            return;
        }
        // Teardown is not timed. The bar and buffer go before the session, since their Wayland
        // objects belong to its connection.
        state.PauseTiming();
        bar.reset();
        wl_buffer_destroy(buffer);
        session->cleanup();
        state.ResumeTiming();
    }
}
BENCHMARK(ConnectToCommittedLayerSurface)->Unit(benchmark::kMillisecond);

// Takes a kernel thread id, the name of the directory under /proc/self/task. It adds both kinds of
// switch: 120 voluntary and 3 nonvoluntary give 123. If the file cannot be opened the result is 0.
long contextSwitches(pid_t thread) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    long total = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// The main loop's wait and pump on a thread of its own, with a configured
// bar and nothing happening; the bench thread only sleeps meanwhile.
void IdleEventPump(benchmark::State& state) {
    compositor();
    auto session = std::make_shared<WaylandSession>();
    wl_buffer* buffer = nullptr;
    if (!session->connect()) {
        state.SkipWithError("no compositor");
        return;
    }
    auto bar = committedBar(session, buffer);
    // Non-blocking, because the loop reads it after every wait, including those ended by something
    // else; a blocking read would then hang the loop.
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    for (auto _ : state) {
        std::atomic<pid_t> loopThread{0};
        std::atomic<bool> stop{false};
        long loopStart = 0;
        std::thread loop([&] {
            loopThread = static_cast<pid_t>(syscall(SYS_gettid));
            while (!stop) {
                session->waitForEvents(wake, std::nullopt);
                session->pump();
                uint64_t drained = 0;
                [[maybe_unused]] const ssize_t got = read(wake, &drained, sizeof drained);
            }
        });
        // No thread has the id 0, so a nonzero value means the loop thread has published its own.
        while (loopThread == 0) {
            std::this_thread::yield();
        }
        // Both counters are differences from here, which leaves out the switches of starting the
        // thread: 15 before and 17 after the sleep count as 2.
        loopStart = contextSwitches(loopThread);
        const long mainStart = contextSwitches(static_cast<pid_t>(syscall(SYS_gettid)));
        std::this_thread::sleep_for(std::chrono::seconds(10));
        // Read before the loop is told to stop, so the final wake-up is not counted.
        state.counters["loop_thread_switches"] = static_cast<double>(contextSwitches(loopThread) - loopStart);
        state.counters["bench_thread_switches"] =
            static_cast<double>(contextSwitches(static_cast<pid_t>(syscall(SYS_gettid))) - mainStart);
        // The flag must be set before the write. In the other order the loop could drain the
        // wake-up, still see stop as false and go back to waiting, and join would never return.
        stop = true;
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = write(wake, &one, sizeof one);
        loop.join();
    }
    close(wake);
    bar.reset();
    if (buffer != nullptr) {
        wl_buffer_destroy(buffer);
    }
}
// One iteration already sleeps for ten seconds, so the count is fixed.
BENCHMARK(IdleEventPump)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
