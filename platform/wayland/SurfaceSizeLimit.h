#pragma once

#include "platform/wayland/WaylandOutputInfo.h"

#include <vector>

// The largest size, in surface-local units, a surface may ask for: what an
// output can show. A larger request would only cost memory (a swapchain of
// the driver's largest size, gigabytes for one window) and makes some
// compositors end the connection.
class SurfaceSizeLimit {
public:
    // Used while no output has told its size.
    static constexpr int unknownOutputExtent = 8192;

    // An output's logical size, or its mode divided by its scale before
    // xdg-output has told; null or without either: the unknown extent.
    static SurfaceSizeLimit ofOutput(const WaylandOutputInfo* output);
    // The widest and the tallest of the outputs, for a toplevel the
    // compositor may place on any of them.
    static SurfaceSizeLimit largest(const std::vector<WaylandOutputInfo>& outputs);

    int width() const { return width_; }
    int height() const { return height_; }
    // A size cut to the limit; sizes below 1 ("none") stay as they are.
    int fitWidth(int width) const;
    int fitHeight(int height) const;

private:
    SurfaceSizeLimit(int width, int height)
        : width_(width)
        , height_(height) {}

    int width_;
    int height_;
};
