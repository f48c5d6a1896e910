#pragma once

#include <cstdint>
#include <optional>
#include <string>

class WaylandClient;
struct wl_array;
struct xdg_surface;
struct xdg_toplevel;

// The xdg-shell toplevel role of a client: ordinary windows.
class ToplevelRole {
public:
    // The size of a window that asks for none on an axis, where the
    // compositor leaves the choice to the client.
    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 600;

    static bool initialize(WaylandClient& client, int width, int height, const std::string& title,
                           const std::string& appId, const std::string& display);
    // An interactive move, or a resize by the given edges; needs the seat
    // and an input serial.
    static bool startInteractive(WaylandClient& client, std::optional<uint32_t> resizeEdges);

private:
    // The requested size, or the default on an axis without one, cut to
    // the largest output.
    static void chooseSize(WaylandClient& client, int width, int height);
    static bool createRole(WaylandClient& client, const std::string& title, const std::string& appId);
    static void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial);
    // Acknowledges a configure with the surface state it brings, then
    // tells the window its size.
    static void answer(WaylandClient& client, uint32_t serial);
    static void toplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  wl_array* states);
    static void close(void* data, xdg_toplevel* toplevel);
    static void configureBounds(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height);
    static void wmCapabilities(void* data, xdg_toplevel* toplevel, wl_array* capabilities);
};
