// How long a command of the stand-in seat's control takes to reach the
// product: from the command to libinput's descriptor polling readable, and
// to the key event coming out of libinput_dispatch. Raw tests time the key
// repeat (400 and 40 ms) through it, so the goal is well under 1 ms.
//
// Two paths: the C++ call from another thread (as in-process tests drive
// it), and a line on the control socket answered by the library's control
// loop (as tests drive the executable). The iteration time is the time to
// the dispatched event; "readable_us" is the time to the wake-up.

#include "tests/support/raw/PrivateDevices.h"
#include "tools/raw-seat/SeatControl.h"

#include <fcntl.h>
#include <libinput.h>
#include <libudev.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

int openDevice(const char* path, int flags, void*) {
    const int descriptor = open(path, flags | O_CLOEXEC);
    return descriptor < 0 ? -errno : descriptor;
}

void closeDevice(int descriptor, void*) {
    close(descriptor);
}

const libinput_interface callbacks{openDevice, closeDevice};

// A libinput context on one fake keyboard, as the raw session makes it.
class KeyboardSeat {
public:
    KeyboardSeat() {
        TeskTest::enterPrivateDevices();
        TeskTest::writeDeviceFile("input/event0", "name Keyboard\ncapabilities keyboard\n");
        udev_ = udev_new();
        input_ = libinput_udev_create_context(&callbacks, nullptr, udev_);
        if (!input_ || libinput_udev_assign_seat(input_, "seat0") != 0)
            throw std::runtime_error("no libinput context");
        drain();
    }
    ~KeyboardSeat() {
        libinput_unref(input_);
        udev_unref(udev_);
    }

    // Waits for the descriptor, then for the key; the two moments.
    std::pair<Clock::time_point, Clock::time_point> awaitKey() {
        pollfd watched{libinput_get_fd(input_), POLLIN, 0};
        while (poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        const auto readable = Clock::now();
        if (drain() != 1)
            throw std::runtime_error("expected one event");
        return {readable, Clock::now()};
    }

private:
    int drain() {
        libinput_dispatch(input_);
        int events = 0;
        while (libinput_event* event = libinput_get_event(input_)) {
            ++events;
            libinput_event_destroy(event);
        }
        return events;
    }

    udev* udev_ = nullptr;
    libinput* input_ = nullptr;
};

double microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

// The command is sent from a second thread, woken through a pipe, which
// notes the moment it sends.
template <typename Send>
void measure(benchmark::State& state, Send send) {
    KeyboardSeat seat;
    int go[2];
    if (pipe2(go, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    std::atomic<Clock::rep> sentAt{0};
    std::thread driver([&] {
        char byte = 0;
        bool pressed = true;
        while (read(go[0], &byte, 1) == 1 && byte == 1) {
            sentAt = Clock::now().time_since_epoch().count();
            send(pressed);
            pressed = !pressed;
        }
    });
    double readableTotal = 0;
    for (auto _ : state) {
        const char byte = 1;
        [[maybe_unused]] const auto written = write(go[1], &byte, 1);
        const auto [readable, dispatched] = seat.awaitKey();
        const Clock::time_point sent{Clock::duration{sentAt.load()}};
        readableTotal += microseconds(readable - sent);
        state.SetIterationTime(std::chrono::duration<double>(dispatched - sent).count());
    }
    close(go[1]);
    driver.join();
    close(go[0]);
    state.counters["readable_us"] = benchmark::Counter(readableTotal, benchmark::Counter::kAvgIterations);
}

void BM_KeyCallToDispatch(benchmark::State& state) {
    measure(state, [](bool pressed) { TeskRawSeat::key("event0", 30, pressed); });
}
BENCHMARK(BM_KeyCallToDispatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_KeyLineToDispatch(benchmark::State& state) {
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        throw std::runtime_error("socketpair");
    std::thread server(TeskRawSeat::serveControl, sockets[1]);
    measure(state, [&](bool pressed) {
        const std::string line = std::string("key event0 30 ") + (pressed ? "press\n" : "release\n");
        [[maybe_unused]] const auto sent = send(sockets[0], line.data(), line.size(), MSG_NOSIGNAL);
        char reply[64];
        [[maybe_unused]] const auto got = read(sockets[0], reply, sizeof reply);
    });
    close(sockets[0]);
    server.join();
}
BENCHMARK(BM_KeyLineToDispatch)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
