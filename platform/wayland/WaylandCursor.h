#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct wl_compositor;
struct wl_cursor;
struct wl_cursor_theme;
struct wl_pointer;
struct wl_shm;
struct wl_surface;

// The session's cursor: the default X cursor theme at 24 pixels, loaded on
// first use, and the surface that carries the image on the seat's pointer.
class WaylandCursor {
public:
    enum class Outcome { Shown, Failed, DisableTheming };
    static constexpr int size = 24;

    WaylandCursor() = default;
    ~WaylandCursor();
    WaylandCursor(const WaylandCursor&) = delete;
    WaylandCursor& operator=(const WaylandCursor&) = delete;

    // Puts the named cursor (unknown names fall back to "left_ptr") on the
    // pointer for the enter serial. DisableTheming when no theme is usable
    // at all, which the caller should not try again.
    // The most show writes: the theme's memory pool and the image's buffer
    // made, the cursor surface made and drawn, the pointer's cursor set.
    static std::size_t showBytes();
    Outcome show(const std::string& name, wl_pointer* pointer, uint32_t serial,
                 wl_compositor* compositor, wl_shm* shm);
    // Destroys the theme and the cursor surface while the connection exists.
    void release();

    // Whether any directory holds a theme with cursors/left_ptr.
    static bool themeInstalled(const std::vector<std::string>& directories);
    static const std::vector<std::string> themeDirectories;

private:
    Outcome loadTheme(wl_shm* shm);
    wl_cursor* find(const std::string& name) const;

    wl_cursor_theme* theme_ = nullptr;
    wl_surface* surface_ = nullptr;
};
