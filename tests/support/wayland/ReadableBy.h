#pragma once

#include <chrono>

namespace TeskTest {

// Waits until fd is readable or the deadline has passed (retrying EINTR);
// true when it is readable.
bool readableBy(int fd, std::chrono::steady_clock::time_point deadline);

} // namespace TeskTest
