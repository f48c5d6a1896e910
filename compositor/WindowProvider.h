#pragma once

#include <cstdint>

namespace Vorel {

class Window;

// What the UI functions need of the window owner: the record of a window id.
class WindowProvider {
public:
    virtual ~WindowProvider() = default;
    // The window's record, or null for an unknown id.
    virtual Window* getWindow(uint32_t id) = 0;
};

} // namespace Vorel
