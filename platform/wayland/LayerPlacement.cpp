/*
 * Turns a location name and an anchor name into the numbers a layer surface is set up with,
 * without talking to the compositor or keeping changing state. The placement comes first, and its
 * anchor bits can then feed the off-screen calculation, while floating and corner margins start
 * from the anchor name. Margin arrays run top, right, bottom, left, so a value's position decides
 * which edge it pushes the surface away from.
 */
#include "platform/wayland/LayerPlacement.h"

#include <map>

namespace {

// Edges are single bits to be or-ed together. Like the layer numbers below, they must equal the
// protocol's values, since they are sent unconverted.
constexpr uint32_t top = 1;
constexpr uint32_t bottom = 2;
constexpr uint32_t left = 4;
constexpr uint32_t right = 8;

constexpr uint32_t backgroundLayer = 0;
constexpr uint32_t bottomLayer = 1;
constexpr uint32_t topLayer = 2;
constexpr uint32_t overlayLayer = 3;

constexpr int defaultBarSize = 24;

// A size below 1 counts as not given: requested 0 with stored 30 gives 30, and 0 with 0 gives the
// last argument.
int sizeOr(int requested, int stored, int otherwise) {
    if (requested >= 1) {
        return requested;
    }
    return stored >= 1 ? stored : otherwise;
}

} // namespace

std::optional<LayerPlacement> LayerPlacement::of(const std::string& location,
                                                 const std::string& anchor, int width, int height,
                                                 int storedWidth, int storedHeight) {
    const int barHeight = sizeOr(height, storedHeight, defaultBarSize);
    const int barWidth = sizeOr(width, storedWidth, defaultBarSize);
    if (location == "top") {
        // Left and right are both held, so width 0 leaves the width to the compositor. A height of
        // 30 is also the zone and the top edge size.
        return LayerPlacement{topLayer, top | left | right, 0, barHeight, barHeight, {barHeight, 0, 0, 0}};
    }
    if (location == "bottom") {
        return LayerPlacement{bottomLayer, bottom | left | right, 0, barHeight, barHeight, {0, 0, barHeight, 0}};
    }
    if (location == "left") {
        return LayerPlacement{topLayer, top | bottom | left, barWidth, 0, barWidth, {0, 0, 0, barWidth}};
    }
    if (location == "right") {
        return LayerPlacement{topLayer, top | bottom | right, barWidth, 0, barWidth, {0, barWidth, 0, 0}};
    }
    if (location == "floating") {
        // Fill holds all four edges and may ask for 0 x 0. The other anchors hold no opposite
        // pair, so both their sizes must be above 0.
        const bool fill = anchor == "fill";
        return LayerPlacement{overlayLayer, floatingAnchor(anchor), fill ? 0 : (width < 1 ? 200 : width),
                              fill ? 0 : (height < 1 ? 150 : height), 0, {}};
    }
    if (location == "background") {
        return LayerPlacement{backgroundLayer, top | bottom | left | right, 0, 0, 0, {}};
    }
    return std::nullopt;
}

uint32_t LayerPlacement::floatingAnchor(const std::string& anchor) {
    static const std::map<std::string, uint32_t> anchors = {
        {"top-left", top | left},     {"top-right", top | right}, {"bottom-left", bottom | left},
        {"bottom-right", bottom | right}, {"top", top},            {"bottom", bottom},
        {"left", left},               {"right", right},           {"center", 0},
        {"fill", top | bottom | left | right}};
    const auto found = anchors.find(anchor);
    // An unknown name is placed top-left, which agrees with the last return of floatingMargins.
    return found == anchors.end() ? (top | left) : found->second;
}

std::optional<LayerMargins> LayerPlacement::floatingMargins(const std::string& anchor, int marginX,
                                                           int marginY) {
    const int mx = marginX;
    const int my = marginY;
    if (anchor == "center") {
        return std::nullopt;
    }
    if (anchor == "top") {
        return LayerMargins{my, 0, 0, 0};
    }
    if (anchor == "bottom") {
        return LayerMargins{0, 0, my, 0};
    }
    if (anchor == "left") {
        return LayerMargins{0, 0, 0, mx};
    }
    if (anchor == "right") {
        return LayerMargins{0, mx, 0, 0};
    }
    if (anchor == "top-right" || anchor == "bottom-left" || anchor == "bottom-right") {
        return cornerMargins(anchor, mx, my);
    }
    return LayerMargins{my, 0, 0, mx};
}

std::optional<LayerMargins> LayerPlacement::offscreenMargins(uint32_t anchor) {
    constexpr int far = 100000;
    const auto alone = [anchor](uint32_t edge, uint32_t opposite) {
        // An edge counts only while its opposite is free: top, left and right (1 + 4 + 8 = 13)
        // give 100000 for top and 0 elsewhere.
        return (anchor & edge) != 0 && (anchor & opposite) == 0 ? far : 0;
    };
    const LayerMargins margins{alone(top, bottom), alone(right, left), alone(bottom, top),
                               alone(left, right)};
    if (margins == LayerMargins{}) {
        return std::nullopt;
    }
    return margins;
}

LayerMargins LayerPlacement::cornerMargins(const std::string& anchor, int marginX, int marginY) {
    const int mx = marginX;
    const int my = marginY;
    if (anchor == "top-left") {
        return {my, 0, 0, mx};
    }
    if (anchor == "top-right") {
        return {my, mx, 0, 0};
    }
    if (anchor == "bottom-left") {
        return {0, 0, my, mx};
    }
    if (anchor == "bottom-right") {
        return {0, mx, my, 0};
    }
    return {0, 0, 0, 0};
}
