#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TeskTest {

// The stand-in seat's request log from a mark on, so that a test sees only
// the requests its own session made.
class RawSeatLog {
public:
    RawSeatLog();
    // The requests since the mark, or since the last call.
    std::vector<std::string> fresh();

private:
    std::size_t mark_ = 0;
};

} // namespace TeskTest
