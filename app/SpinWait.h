#pragma once

#include <chrono>

namespace Vorel {

// Waits a few microseconds for another thread by spinning, where going to
// sleep and being woken would cost more than the wait: between two threads
// that hand work back and forth, the reply often comes within microseconds.
class SpinWait {
public:
    // Spins until `ready()` returns true or `limit` has passed, and returns
    // what `ready()` last returned. Returns false at once when only one CPU is
    // usable, since the other thread could not run while this one spins.
    template <typename Ready>
    static bool until(Ready ready, std::chrono::nanoseconds limit) {
        if (!otherThreadsRunMeanwhile()) {
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            pause();
        }
        return true;
    }

private:
    static bool otherThreadsRunMeanwhile();
    // Tells the CPU this is a spin loop, which saves power and lets a sibling
    // hardware thread run.
    static void pause();
};

} // namespace Vorel
