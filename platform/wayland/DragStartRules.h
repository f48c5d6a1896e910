#pragma once

#include "platform/wayland/DragItems.h"

#include <cstddef>
#include <cstdint>

// What an outgoing drag may ask for: its actions and the size of what it
// carries.
class DragStartRules {
public:
    static constexpr std::size_t maxItemBytes = 16u << 20;
    static constexpr std::size_t maxDragBytes = 64u << 20;
    static constexpr std::size_t maxTypeBytes = 255;
    // The data device manager version from which drags may move.
    static constexpr uint32_t actionsVersion = 3;

    // Copy, move or both; anything but copy needs a manager that speaks
    // actions.
    static bool allowsActions(uint32_t actions, uint32_t managerVersion);
    // At least one item; every type non-empty, short and without a zero
    // byte; each item and all together within their limits.
    static bool allowsItems(const DragItems& items);
};
