#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// Top, right, bottom, left.
using LayerMargins = std::array<int, 4>;

// Where a layer surface of a location goes: layer, anchor edges, the size
// asked for, the exclusive zone it reserves unless told otherwise, and the
// bar size recorded for an edge location.
struct LayerPlacement {
    uint32_t layer = 0;
    uint32_t anchor = 0;
    int width = 0;
    int height = 0;
    int exclusiveZone = 0;
    LayerMargins edgeSizes{};

    // Nothing for a location that is not a layer location. A size argument
    // below 1 falls back to the stored size, then to 24 for a bar and to
    // 200 x 150 for a floating surface.
    static std::optional<LayerPlacement> of(const std::string& location, const std::string& anchor,
                                            int width, int height, int storedWidth,
                                            int storedHeight);
    // Anchor edges of a floating surface.
    static uint32_t floatingAnchor(const std::string& anchor);
    // Margins of a floating surface; nothing for "center", which the
    // compositor centres.
    static std::optional<LayerMargins> floatingMargins(const std::string& anchor, int marginX,
                                                      int marginY);
    // Margins that push a surface with these anchor edges off screen: far
    // from each edge it hangs on alone. A stretched or centred axis cannot
    // be moved by a margin (a stretched surface would be left without a
    // size, which compositors answer by closing it); nothing for neither.
    static std::optional<LayerMargins> offscreenMargins(uint32_t anchor);
    // The margins a corner anchor keeps while hidden; zeros otherwise.
    static LayerMargins cornerMargins(const std::string& anchor, int marginX, int marginY);
};
