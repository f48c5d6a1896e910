/*
 * Cuts a requested rectangle to the bounds of an image and copies its rows out. cropPixels checks
 * no bounds itself: it needs a rectangle that cropRect made for the same source size, and an
 * output with room for all its rows. Both buffers hold four bytes a pixel with no padding between
 * rows.
 */
#include "images/Crop.h"

#include <algorithm>
#include <cstring>

namespace Vorel {

std::optional<CropRect> cropRect(int sourceWidth, int sourceHeight, int x, int y, int width,
                                 int height) {
    if (width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1)
        return std::nullopt;
    const std::int64_t left = std::max(x, 0);
    const std::int64_t top = std::max(y, 0);
    if (left >= sourceWidth || top >= sourceHeight)
        return std::nullopt;
    // The width counts from the clamped left: on a source 100 wide, x = -10 with width 50 gives 0
    // to 50, and x = 90 gives 90 to 100.
    const std::int64_t right = std::min<std::int64_t>(sourceWidth, left + width);
    const std::int64_t bottom = std::min<std::int64_t>(sourceHeight, top + height);
    if (right - left < 1 || bottom - top < 1)
        return std::nullopt;
    return CropRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top)};
}

void cropPixels(const PixelView& source, const CropRect& rect, std::span<std::uint8_t> out) {
    const std::size_t sourceRow = static_cast<std::size_t>(source.width) * 4;
    const std::size_t row = static_cast<std::size_t>(rect.width) * 4;
    for (int j = 0; j < rect.height; ++j)
        std::memcpy(out.data() + static_cast<std::size_t>(j) * row,
                    source.pixels + static_cast<std::size_t>(rect.y + j) * sourceRow +
                        static_cast<std::size_t>(rect.x) * 4,
                    row);
}

} // namespace Vorel
