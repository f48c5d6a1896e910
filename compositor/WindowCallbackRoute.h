#pragma once

#include <cstdint>
#include <string>

namespace Tesk {

// Passes one window's close requests and keyboard events to the registered
// compositor callback table, read whole at every event; a member left null
// is skipped. Keys never reach the UI.
class WindowCallbackRoute {
public:
    explicit WindowCallbackRoute(uint32_t windowId)
        : windowId(windowId) {}

    // The window is not destroyed here.
    void closed() const;
    // Every state but 0 (released) is a key going down.
    void key(uint32_t key, uint32_t state, uint32_t timeMs) const;
    void keyRepeat(uint32_t key, uint32_t timeMs) const;
    void text(const std::string& utf8) const;
    void textRepeat(const std::string& utf8) const;
    void modifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) const;

private:
    uint32_t windowId;
};

} // namespace Tesk
