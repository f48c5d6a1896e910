#pragma once

namespace Tesk {

// The main loop's wake descriptor: a non-blocking, close-on-exec 64-bit event
// counter. Any thread wakes the loop by adding 1; the idle wait drains it.
class MainLoopWake {
public:
    // Throws std::runtime_error "Could not create main-loop wake event".
    MainLoopWake();
    ~MainLoopWake();
    MainLoopWake(const MainLoopWake&) = delete;
    MainLoopWake& operator=(const MainLoopWake&) = delete;

    int descriptor() const { return eventDescriptor; }

    // Adds 1; a saturated counter or another failure is ignored, since the
    // loop is awake then anyway.
    void wake() const;
    // Empties the counter with one read; returns at once when it is empty.
    void drain() const;

private:
    int eventDescriptor = -1;
};

} // namespace Tesk
