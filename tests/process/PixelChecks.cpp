/*
 * Asks the test compositor for a rectangle of pixels as hex text, turns the text into numbers and
 * counts those close to a colour.
 */
#include "PixelChecks.h"

#include <algorithm>
#include <cstdlib>
#include <string>

bool coloursNear(uint32_t first, uint32_t second, int levels) {
    // Channels are compared one by one, since 0x0000ff and 0x000100 differ by 1 as numbers but by
    // 255 in blue.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((first >> shift) & 0xff);
        const int b = static_cast<int>((second >> shift) & 0xff);
        if (std::abs(a - b) > levels) {
            return false;
        }
    }
    return true;
}

std::vector<uint32_t> regionPixels(TeskTest::CompositorControl& control,
                                   const PixelRegion& region) {
    std::string command = "region " + std::to_string(region.x) + " " + std::to_string(region.y) +
                          " " + std::to_string(region.width) + " " + std::to_string(region.height);
    if (!region.output.empty()) {
        command += " output " + region.output;
    }
    const std::string hex = control.run(command).words().at(0);
    std::vector<uint32_t> pixels;
    // Six hex digits make one pixel, so "ff0000ffff00" gives 0xff0000 and 0xffff00; a shorter rest
    // at the end is dropped.
    for (size_t at = 0; at + 6 <= hex.size(); at += 6) {
        pixels.push_back(static_cast<uint32_t>(std::stoul(hex.substr(at, 6), nullptr, 16)));
    }
    return pixels;
}

int pixelsNear(TeskTest::CompositorControl& control, const PixelRegion& region, uint32_t colour,
               int levels) {
    const std::vector<uint32_t> pixels = regionPixels(control, region);
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t pixel) {
        return coloursNear(pixel, colour, levels);
    }));
}
