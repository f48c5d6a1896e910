#pragma once

#include <functional>

// Starts work on a thread nobody joins. The starter is replaceable so that
// a failing start can be tested.
class DetachedThread {
public:
    using Start = std::function<bool(std::function<void()> work)>;

    // False when the system cannot start a thread; the work is then
    // dropped without running.
    static bool start(std::function<void()> work);
};
