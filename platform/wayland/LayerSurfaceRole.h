#pragma once

#include "platform/wayland/LayerPlacement.h"

#include <cstddef>
#include <cstdint>
#include <string>

class WaylandClient;
struct zwlr_layer_surface_v1;

// What a layer window asks for.
struct LayerRequest {
    std::string location;
    int marginX = 0;
    int marginY = 0;
    int width = 0;
    int height = 0;
    std::string anchor;
    std::string keyboardInteractivity;
    bool pointerEvents = true;
    std::string display;
    int exclusiveZone = 0;
    std::string nameSpace;
};

// The wlr layer-shell role of a client: bars, floating overlays and
// backgrounds, their configures, and moving them off screen and back.
class LayerSurfaceRole {
public:
    static bool initialize(WaylandClient& client, const LayerRequest& request);
    // The keyboard interactivity mode the surface's version can take:
    // unknown modes, and "on_demand" before version 4, become none.
    static uint32_t supportedInteractivity(zwlr_layer_surface_v1* surface, uint32_t mode);
    // Negative sizes, and 0 on an axis whose two edges the surface is not
    // anchored to, are not valid layer sizes.
    static bool acceptsSize(const WaylandClient& client, int width, int height);
    // Asks for an accepted size, cut to the surface's output.
    static void resize(WaylandClient& client, int width, int height);
    static void hide(WaylandClient& client);
    static void show(WaylandClient& client);
    // Size and margins again before a surface that was unmapped maps anew.
    static void placeForMapping(WaylandClient& client);

private:
    static bool selectOutput(WaylandClient& client, const std::string& display);
    static bool createRole(WaylandClient& client, const LayerRequest& request);
    // The most a configure's answer writes (before its hooks).
    static std::size_t answerBytes(const WaylandClient& client);
    static void answer(WaylandClient& client, uint32_t serial, int width, int height);
    static void configure(void* data, zwlr_layer_surface_v1* surface, uint32_t serial, uint32_t width,
                          uint32_t height);
    static void closed(void* data, zwlr_layer_surface_v1* surface);
    static void applyEdgeZone(WaylandClient& client);
    static void sendMargins(WaylandClient& client, const LayerMargins& margins);
};
