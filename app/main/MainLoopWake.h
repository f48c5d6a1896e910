#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace Tesk {

// The main loop's wake descriptor: a non-blocking, close-on-exec 64-bit event
// counter. Any thread asks the loop to come round with wake(); the descriptor
// is written only while the loop sleeps (or is about to), since an awake loop
// looks at every source of work again before it sleeps.
class MainLoopWake {
public:
    // Throws std::runtime_error "Could not create main-loop wake event".
    MainLoopWake();
    ~MainLoopWake();
    MainLoopWake(const MainLoopWake&) = delete;
    MainLoopWake& operator=(const MainLoopWake&) = delete;

    int descriptor() const { return eventDescriptor; }

    // Any thread. Adds 1 to the descriptor when the loop sleeps; a saturated
    // counter or another failure is ignored, since the loop is awake then anyway.
    void wake();

    // The loop's thread, before it waits on the descriptor: false when a wake
    // was asked for since the last finishSleep, so the wait must not block.
    // Looks for one for up to `spinFirst` before it counts as asleep.
    bool prepareSleep(std::chrono::nanoseconds spinFirst = std::chrono::nanoseconds(0));
    // The loop's thread, after the wait: the loop is awake again, the
    // descriptor is emptied, and every wake asked for so far counts as seen
    // (the loop's next pass looks at the work they announced).
    void finishSleep();

private:
    int eventDescriptor = -1;
    std::atomic<uint64_t> wakeRequests{0};
    std::atomic<bool> asleep{false};
    // The loop's thread's own.
    uint64_t seenRequests = 0;
};

} // namespace Tesk
