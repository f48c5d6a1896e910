#pragma once

#include "app/WorkCounter.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vorel {

// The fire times of the live timers in order, so that the earliest and the
// due ones are found without looking at every timer: creating a timer costs
// the same among ten timers as among a hundred thousand.
class TimerSchedule {
public:
    // A NaN fire time is never due and never the earliest: it stays out.
    void add(int32_t id, double fireTime);
    void remove(int32_t id, double fireTime);
    void clear();
    // +infinity when nothing is scheduled.
    double earliest() const;
    // The timers whose fire time is at or before the time, by ascending id,
    // the order in which the timer table lists them.
    std::vector<int32_t> dueBy(double nowMs) const;
    // Schedule entries looked at since the schedule was made.
    uint64_t workDone() const { return work.count(); }

private:
    std::set<std::pair<double, int32_t>> entries;
    mutable WorkCounter work;
};

} // namespace Vorel
