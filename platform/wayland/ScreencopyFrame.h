#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A frame as the compositor describes it for a shared-memory copy, checked
// before anything is allocated for it, and its conversion to RGBA.
struct ScreencopyFrame {
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    bool yInvert = false;

    // The largest buffer a capture maps.
    static constexpr uint64_t maxBytes = uint64_t{1} << 30;

    // Only the four 8888 formats, a non-empty size, whole rows and a buffer
    // within maxBytes are accepted.
    bool acceptable() const;
    uint64_t bytes() const { return uint64_t{stride} * height; }
    // Tightly packed RGBA rows, top row first, alpha 255, from pixels laid
    // out as described (bytes() of them).
    std::vector<uint8_t> toRgba(const uint8_t* pixels) const;
};
