#pragma once

#include <chrono>
#include <functional>

// The time source of pipe transfers' deadlines; tests replace it.
using TransferClock = std::function<std::chrono::steady_clock::time_point()>;

inline std::chrono::steady_clock::time_point steadyTransferTime() {
    return std::chrono::steady_clock::now();
}
