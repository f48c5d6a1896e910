#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The records through which windows take part in drag and drop.
namespace TeskDrag {

// Drag-and-drop actions, as the data device manager numbers them.
enum Action : uint32_t { copy = 1, move = 2, ask = 4 };

// A window's answer to "what lies under the drag here?".
struct Target {
    int32_t elementId = -1;
    // Accepted types, best first; empty accepts nothing.
    std::vector<std::string> mimeTypes;
    uint32_t actions = copy;
    float localX = 0;
    float localY = 0;
};

// One drag event told to a window: target side "enter", "over", "leave",
// "drop"; source side "action", "performed", "finished", "cancelled".
struct Event {
    std::string phase;
    int32_t elementId = -1;
    float x = 0;
    float y = 0;
    float localX = 0;
    float localY = 0;
    std::string mimeType;
    std::vector<std::string> mimeTypes;
    std::vector<uint8_t> data;
    uint32_t action = 0;
};

} // namespace TeskDrag
