#pragma once

#include <cstdint>

namespace Vorel {

// Where a renderable's last kept draw went: the pass (a number no other pass
// of any queue shares) and the place in it. A draw queued again at the same
// place of the next pass finds its old entry there (DrawQueue::keepDraw).
struct DrawTicket {
    std::uint64_t pass = 0;
    std::uint32_t index = 0;
};

} // namespace Vorel
