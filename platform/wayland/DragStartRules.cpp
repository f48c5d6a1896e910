/*
 * Checks a drag before it starts, by exact action values and by byte limits.
 */
#include "platform/wayland/DragStartRules.h"

#include "platform/wayland/TeskDrag.h"

bool DragStartRules::allowsActions(uint32_t actions, uint32_t managerVersion) {
    const bool known = actions == TeskDrag::copy || actions == TeskDrag::move ||
                       actions == (TeskDrag::copy | TeskDrag::move);
    // Comparing whole values refuses zero and unknown bits. Copy passes with any manager version;
    // move needs at least 3.
    return known && (actions == TeskDrag::copy || managerVersion >= actionsVersion);
}

bool DragStartRules::allowsItems(const DragItems& items) {
    if (items.empty()) {
        return false;
    }
    std::size_t total = 0;
    for (const auto& [type, bytes] : items) {
        if (type.empty() || type.size() > maxTypeBytes || type.find('\0') != std::string::npos ||
            bytes.size() > maxItemBytes) {
            return false;
        }
        total += bytes.size();
    }
    // Four items of 16 MiB reach exactly 64 MiB and pass; one more byte fails.
    return total <= maxDragBytes;
}
