#pragma once

// The C calls that apply read layout settings (process thread), for the
// layout functions and for element creation alike.

#include "modules/ui/LayoutReaders.h"

#include <cstdint>
#include <vector>

namespace Module::UserInterfaceInternal {

// Calls the setter of every set field in the description's order; their
// results are ignored.
void applyLayoutDescription(uint32_t window, int32_t element, const LayoutDescription& layout);

// The size, then its auto flags: true when both calls succeeded.
bool applyLayoutSize(uint32_t window, int32_t element, const LayoutSize& size);

// Every entry in order, a failure not stopping the walk: true when every call
// made succeeded.
bool applyLayoutBatch(uint32_t window, const std::vector<LayoutBatchEntry>& entries);

} // namespace Module::UserInterfaceInternal
