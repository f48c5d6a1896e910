#pragma once

#include <chrono>
#include <thread>

namespace Vorel {

// Waits a few microseconds for another thread by looking again and again,
// where going to sleep and being woken would cost more than the wait: between
// two threads that hand work back and forth, the reply often comes within
// microseconds. Between looks the thread yields its CPU, so that on a busy
// machine (or a single CPU) the other thread can run meanwhile.
class SpinWait {
public:
    // Looks until `ready()` returns true or `limit` has passed, and returns
    // what `ready()` last returned.
    template <typename Ready>
    static bool until(Ready ready, std::chrono::nanoseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!ready()) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }
};

} // namespace Vorel
