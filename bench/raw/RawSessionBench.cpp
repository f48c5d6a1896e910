// The raw session on the stand-in seat, in a private /dev, with the
// test-platform layer's emulated displays:
// - how often an idle session's wait wakes over 10 s: never while nothing is
//   pending, about 4 times a second while DRM master is retried;
// - the CPU cost of a pump pass with nothing to do;
// - a scan of 2 cards with 4 connectors;
// - a VT switch: from the request to VT_RELDISP 1 ("release_us"), and from
//   the way back to master regained and the displays re-scanned
//   ("acquire_us").

#include "tests/platform/raw/RawSessionAccess.h"
#include "tests/support/raw/PrivateDevices.h"
#include "tests/support/vulkan/VulkanLayerEnvironment.h"
#include "tools/raw-seat/SeatControl.h"

#include <sys/eventfd.h>
#include <unistd.h>
#include <xf86drm.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A card of two connectors, with ids from `firstId` on.
std::string card(int firstId) {
    return std::string("owner any\nconnector id=")
        .append(std::to_string(firstId))
        .append(" type=11 index=1 state=connected size=600x340\n"
                "  drm-mode 2560x1440@60\n"
                "  drm-mode 1920x1080@60 preferred\n"
                "  vulkan-mode 2560x1440@60000\n"
                "  vulkan-mode 1920x1080@60000\n"
                "  vulkan-mode 1280x720@60000\n"
                "connector id=")
        .append(std::to_string(firstId + 1))
        .append(" type=14 index=1 state=connected size=344x194\n"
                "  drm-mode 1920x1200@60 preferred\n"
                "  vulkan-mode 1920x1200@60000\n");
}

// A session holding VT 1 and DRM master of card0, with card0 and card1.
class SeatSession {
public:
    SeatSession() {
        TeskTest::enterPrivateDevices();
        TeskTest::writeDeviceFile("dri/card0", card(10));
        TeskTest::writeDeviceFile("dri/card1", card(20));
        std::string error;
        if (!impl().setupVt(error))
            throw std::runtime_error(error);
        auto card0 = Tesk::RawCard::open(VK_NULL_HANDLE, "/dev/dri/card0", error);
        if (!card0)
            throw std::runtime_error(error);
        if (drmSetMaster(card0->descriptor()) != 0)
            throw std::runtime_error("no DRM master");
        impl().cards.push_back(std::move(card0));
        wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~SeatSession() { close(wake_); }

    Tesk::RawSession::Impl& impl() { return Tesk::RawSessionAccess::state(session_); }
    Tesk::RawSession& session() { return session_; }

    // How often the wait returns within `seconds`.
    int wakeupsWithin(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        int wakeups = 0;
        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            session_.wait(wake_, std::chrono::duration<double>(end - now).count());
            session_.pump();
            ++wakeups;
        }
        return wakeups - 1; // the end of the window is no wake-up
    }

    void awaitSwitch() {
        while (!session_.wait(wake_, std::nullopt)) {
        }
        session_.pump();
    }

private:
    TeskTest::VulkanLayerEnvironment layer_;
    Tesk::RawSession session_;
    int wake_ = -1;
};

SeatSession& seat() {
    static SeatSession shared;
    return shared;
}

void switchTo(int vt) {
    if (!TeskRawSeat::switchVt(vt).ok)
        throw std::runtime_error("switch refused");
}

void IdleWakeups(benchmark::State& state) {
    SeatSession& session = seat();
    constexpr double window = 10.0;
    for (auto _ : state) {
        state.counters["idle_per_s"] = session.wakeupsWithin(window) / window;
        switchTo(2);
        session.awaitSwitch();
        TeskRawSeat::holdMaster("card0");
        switchTo(1);
        session.awaitSwitch();
        state.counters["retrying_per_s"] = session.wakeupsWithin(window) / window;
        TeskRawSeat::freeMaster("card0");
        while (!session.session().active())
            session.wakeupsWithin(0.3);
    }
}
BENCHMARK(IdleWakeups)->Iterations(1)->Unit(benchmark::kSecond);

void IdlePump(benchmark::State& state) {
    Tesk::RawSession& session = seat().session();
    for (auto _ : state)
        session.pump();
}
BENCHMARK(IdlePump)->Unit(benchmark::kNanosecond);

void ScanTwoCardsFourConnectors(benchmark::State& state) {
    Tesk::RawSession& session = seat().session();
    std::string error;
    for (auto _ : state) {
        if (session.discover(error).size() != 4)
            throw std::runtime_error("expected 4 displays: " + error);
    }
}
BENCHMARK(ScanTwoCardsFourConnectors)->Unit(benchmark::kMicrosecond);

void VtSwitchAwayAndBack(benchmark::State& state) {
    SeatSession& session = seat();
    double release = 0.0;
    double acquire = 0.0;
    for (auto _ : state) {
        const auto asked = Clock::now();
        switchTo(2);
        session.awaitSwitch();
        const auto released = Clock::now();
        switchTo(1);
        session.awaitSwitch();
        release += std::chrono::duration<double, std::micro>(released - asked).count();
        acquire += std::chrono::duration<double, std::micro>(Clock::now() - released).count();
        if (!session.session().active())
            throw std::runtime_error("master not regained");
    }
    state.counters["release_us"] = benchmark::Counter(release, benchmark::Counter::kAvgIterations);
    state.counters["acquire_us"] = benchmark::Counter(acquire, benchmark::Counter::kAvgIterations);
}
BENCHMARK(VtSwitchAwayAndBack)->Unit(benchmark::kMicrosecond);

} // namespace
