/*
 * Keeps (fire time, id) pairs in an ordered set, so the earliest is the first element, the due
 * ones are a prefix, and removal needs the exact fire time given to `add`.
 */
#include "scripting/TimerSchedule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vorel {

void TimerSchedule::add(int32_t id, double fireTime) {
    // A NaN compares false with everything, which would break the ordering the set relies on.
    if (!std::isnan(fireTime)) {
        work.add(1);
        entries.emplace(fireTime, id);
    }
}

void TimerSchedule::remove(int32_t id, double fireTime) {
    if (!std::isnan(fireTime)) {
        work.add(1);
        entries.erase({fireTime, id});
    }
}

void TimerSchedule::clear() {
    entries.clear();
}

double TimerSchedule::earliest() const {
    work.add(1);
    return entries.empty() ? std::numeric_limits<double>::infinity() : entries.begin()->first;
}

std::vector<int32_t> TimerSchedule::dueBy(double nowMs) const {
    std::vector<int32_t> due;
    for (auto entry = entries.begin(); entry != entries.end() && entry->first <= nowMs; ++entry) {
        due.push_back(entry->second);
    }
    work.add(due.size() + 1);
    // The walk yields fire-time order: with (5, id 9) and (7, id 2) both due, it collects {9, 2}
    // and returns {2, 9}.
    std::sort(due.begin(), due.end());
    return due;
}

} // namespace Vorel
