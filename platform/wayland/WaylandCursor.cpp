/*
 * Puts a themed image on the pointer through one cursor surface that is reused from call to call.
 * show checks the icon directories, loads the theme when none is held, picks the named cursor or
 * left_ptr, attaches its first image and then names the surface in a set_cursor request with the
 * caller's serial. Theme and surface stay until release, which has to run while the connection
 * exists; the destructor calls it too and finds nothing to do if it ran before.
 */
#include "platform/wayland/WaylandCursor.h"

#include "platform/wayland/OutgoingRequests.h"
#include "platform/wayland/WaylandDebug.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <filesystem>
#include <system_error>

const std::vector<std::string> WaylandCursor::themeDirectories = {
    "/usr/share/icons", "/usr/local/share/icons", "/usr/share/pixmaps"};

WaylandCursor::~WaylandCursor() {
    release();
}

void WaylandCursor::release() {
    if (surface_ != nullptr) {
        wl_surface_destroy(surface_);
        surface_ = nullptr;
    }
    if (theme_ != nullptr) {
        wl_cursor_theme_destroy(theme_);
        theme_ = nullptr;
    }
}

// The error_code overloads keep the scan from throwing: a directory that is missing or unreadable
// ends its own loop at once and the next one is tried.
bool WaylandCursor::themeInstalled(const std::vector<std::string>& directories) {
    namespace fs = std::filesystem;
    for (const auto& directory : directories) {
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end;
             it.increment(error)) {
            const std::string entry = it->path().filename().string();
            if (!entry.starts_with(".") && fs::exists(it->path() / "cursors" / "left_ptr", error)) {
                return true;
            }
        }
    }
    return false;
}

// Needs a loaded theme. A cursor without images counts as missing, so show may read images[0] of
// whatever comes back.
wl_cursor* WaylandCursor::find(const std::string& name) const {
    wl_cursor* cursor = wl_cursor_theme_get_cursor(theme_, name.c_str());
    return cursor != nullptr && cursor->image_count > 0 ? cursor : nullptr;
}

// Shown here means only that the theme is ready. A failed load leaves theme_ null, so a later show
// tries again.
WaylandCursor::Outcome WaylandCursor::loadTheme(wl_shm* shm) {
    if (theme_ != nullptr) {
        return Outcome::Shown;
    }
    theme_ = wl_cursor_theme_load(nullptr, size, shm);
    if (theme_ == nullptr) {
        waylandDebug() << "[wayland] cursor: wayland-cursor theme not available; cannot set cursor now\n"
                       << "[wayland] hint: install 'libwayland-cursor' and a cursor theme (e.g., "
                          "'adwaita-cursor-theme')\n";
        return Outcome::Failed;
    }
    if (find("left_ptr") == nullptr) {
        waylandDebug() << "[wayland] cursor: loaded theme missing 'left_ptr'; disabling cursor theming\n";
        // Dropped so that a non-null theme_ always means left_ptr was found when it loaded.
        release();
        return Outcome::DisableTheming;
    }
    return Outcome::Shown;
}

std::size_t WaylandCursor::showBytes() {
    using Requests = OutgoingRequests;
    return Requests::wireSize(wl_shm_interface, WL_SHM_CREATE_POOL) +
           Requests::wireSize(wl_shm_pool_interface, WL_SHM_POOL_RESIZE) +
           Requests::wireSize(wl_shm_pool_interface, WL_SHM_POOL_CREATE_BUFFER) +
           Requests::wireSize(wl_compositor_interface, WL_COMPOSITOR_CREATE_SURFACE) +
           Requests::wireSize(wl_surface_interface, WL_SURFACE_ATTACH) +
           Requests::wireSize(wl_surface_interface, WL_SURFACE_DAMAGE_BUFFER) +
           Requests::wireSize(wl_surface_interface, WL_SURFACE_COMMIT) +
           Requests::wireSize(wl_pointer_interface, WL_POINTER_SET_CURSOR);
}

WaylandCursor::Outcome WaylandCursor::show(const std::string& name, wl_pointer* pointer,
                                           uint32_t serial, wl_compositor* compositor, wl_shm* shm) {
    if (!themeInstalled(themeDirectories)) {
        waylandDebug() << "[wayland] cursor: no cursor themes found on system (no left_ptr). Install a "
                          "theme like 'adwaita-cursor-theme'.\n";
        return Outcome::DisableTheming;
    }
    if (const Outcome loaded = loadTheme(shm); loaded != Outcome::Shown) {
        return loaded;
    }
    // Tested after the theme checks, so a system without a theme reports DisableTheming even for
    // an empty name.
    if (name.empty()) {
        return Outcome::Failed;
    }
    wl_cursor* cursor = find(name);
    if (cursor == nullptr) {
        cursor = find("left_ptr");
    }
    if (cursor == nullptr) {
        return Outcome::Failed;
    }
    // Animated cursors show their first frame.
    wl_cursor_image* image = cursor->images[0];
    if (surface_ == nullptr) {
        surface_ = wl_compositor_create_surface(compositor);
    }
    // The buffer belongs to the theme, so it is not destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (surface_ == nullptr || buffer == nullptr) {
        return Outcome::Failed;
    }
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage_buffer(surface_, 0, 0, static_cast<int32_t>(image->width),
                             static_cast<int32_t>(image->height));
    wl_surface_commit(surface_);
    // The hotspot is the image point that sits on the pointer: with hotspot (4, 3) and the pointer
    // at (100, 50), the image's top left lands at (96, 47).
    wl_pointer_set_cursor(pointer, serial, surface_, static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
    return Outcome::Shown;
}
