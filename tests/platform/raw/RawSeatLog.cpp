/*
 * Remembers how many lines of the seat's request log were already there, and returns the later
 * ones while moving the mark forward.
 */
#include "RawSeatLog.h"

#include "tools/raw-seat/SeatControl.h"

namespace TeskTest {

RawSeatLog::RawSeatLog()
    : mark_(TeskRawSeat::requestLog().lines.size()) {}

std::vector<std::string> RawSeatLog::fresh() {
    std::vector<std::string> lines = TeskRawSeat::requestLog().lines;
    std::vector<std::string> recent(lines.begin() + static_cast<std::ptrdiff_t>(mark_), lines.end());
    mark_ = lines.size();
    return recent;
}

} // namespace TeskTest
