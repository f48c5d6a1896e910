/*
 * Turns what outputs report into an upper bound for surface sizes, which fitWidth and fitHeight
 * then apply.
 */
#include "platform/wayland/SurfaceSizeLimit.h"

#include <algorithm>

SurfaceSizeLimit SurfaceSizeLimit::ofOutput(const WaylandOutputInfo* output) {
    if (output != nullptr && output->logical_width > 0 && output->logical_height > 0) {
        return {output->logical_width, output->logical_height};
    }
    if (output != nullptr && output->has_mode && output->width > 0 && output->height > 0) {
        // A scale of 0 counts as 1, so the division is defined; a 3840 x 2160 mode at scale 2
        // gives 1920 x 1080.
        const int scale = std::max(output->scale, 1);
        return {std::max(output->width / scale, 1), std::max(output->height / scale, 1)};
    }
    return {unknownOutputExtent, unknownOutputExtent};
}

SurfaceSizeLimit SurfaceSizeLimit::largest(const std::vector<WaylandOutputInfo>& outputs) {
    if (outputs.empty()) {
        return ofOutput(nullptr);
    }
    SurfaceSizeLimit limit{1, 1};
    for (const auto& output : outputs) {
        const SurfaceSizeLimit one = ofOutput(&output);
        // Each axis is taken by itself: 1920 x 1080 beside 1080 x 1920 gives 1920 x 1920.
        limit.width_ = std::max(limit.width_, one.width_);
        limit.height_ = std::max(limit.height_, one.height_);
    }
    return limit;
}

int SurfaceSizeLimit::fitWidth(int width) const {
    return std::min(width, width_);
}

int SurfaceSizeLimit::fitHeight(int height) const {
    return std::min(height, height_);
}
