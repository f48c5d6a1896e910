#pragma once

// The Wayland client of one window.
class WaylandClient {
public:
    // Process-wide: whether clients theme the pointer cursor themselves.
    static void setCursorThemingEnabled(bool enabled);
    static bool cursorThemingEnabled();
};
