#pragma once

#include "compositor/tesk_compositor.h"
#include "scripting/AsyncResult.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Module {

// A listing C function of the count-then-fill kind: the number of items,
// after filling the first min(number, capacity) records when out is set.
using DisplayLister = std::function<int32_t(TeskDisplayInfo* out, int32_t capacity)>;

// Main thread: the displays the lister reports, each one filled. Displays
// can come and go between counting and filling: records the fill left
// empty are dropped, and a fill that reports more displays than were
// counted is made once more with room for them.
Vorel::AsyncResult listDisplayRecords(const DisplayLister& list,
                                      std::vector<TeskDisplayInfo>& records);

} // namespace Module
