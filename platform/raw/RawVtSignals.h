#pragma once

#include <signal.h>

#include <array>
#include <atomic>

namespace Tesk {

// The process-wide signal state of raw sessions, shared with the handler.
// Only one session at a time owns SIGUSR1 (release the VT), SIGUSR2 (VT
// given back), SIGINT and SIGTERM (quit); the write end of its notification
// pipe marks it as the owner.
class RawVtSignals {
public:
    static constexpr std::array<int, 4> handled{SIGUSR1, SIGUSR2, SIGINT, SIGTERM};
    using SavedActions = std::array<struct sigaction, handled.size()>;

    static bool owned() { return signalFd.load() != -1; }
    static void own(int pipeWriteEnd) { signalFd.store(pipeWriteEnd); }
    static void disown() { signalFd.store(-1); }

    // Clears the pending flags and installs the handler for the four
    // signals, without restarting interrupted calls, keeping the old actions.
    static void install(SavedActions& saved);
    static void restore(const SavedActions& saved);

    // Each clears its flag and says whether it was set.
    static bool takeRelease() { return pendingRelease.exchange(0) != 0; }
    static bool takeAcquire() { return pendingAcquire.exchange(0) != 0; }
    static bool takeQuit() { return pendingQuit.exchange(0) != 0; }
    static bool releasePending() { return pendingRelease.load() != 0; }

private:
    static void handler(int number);

    // Lock-free atomics, so the handler may touch them.
    static std::atomic<int> signalFd;
    static std::atomic<int> pendingRelease;
    static std::atomic<int> pendingAcquire;
    static std::atomic<int> pendingQuit;
    static_assert(std::atomic<int>::is_always_lock_free);
};

} // namespace Tesk
